// The engine's lock folder on a small file system that fills up after the start (another program writing
// into /dev/shm): the sale's confirmation, a withdrawal and the coupon's cancellation are refused with
// "Disco cheio" and the coupon kept, where the engine's next write into its mapped lock files would have
// killed the till; with the room back, the same confirmation records the sale.

#include "PastaBloqueioPequena.h"

#include "tests/sale/FakesVenda.h"
#include "tests/sale/ImpressoraOk.h"

#include "backoffice/RegistroMovimento.h"
#include "platform/db/FirebirdEmbarcado.h"
#include "sale/SaleSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>

namespace zv::sale {
namespace {

using test::SessaoTeste;

struct EmissorTeste : EmissorDocumento {
    int emitidos = 0;
    TipoDocumento Tipo() const override { return TipoDocumento::Comprovante; }
    DocumentoEmitido Emitir(const Cupom &, const AjustesEmissao &, PortaEmissao &) override {
        ++emitidos;
        return {true, false, true, false, 0, "/r/CP000005.xml", "", "", "", false, ""};
    }
    void Imprimir(const DocumentoEmitido &, const ImpressaoDocumento &) override {}
};

// Fills the file system of `pasta` to its last byte with a file of its own; removed when it goes.
struct Enchimento {
    std::string arquivo;
    explicit Enchimento(const std::string &pasta) : arquivo(pasta + "/enchimento") {
        const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        struct statvfs v {};
        if (::statvfs(pasta.c_str(), &v) == 0)
            ::posix_fallocate(fd, 0, static_cast<off_t>(v.f_bavail) * v.f_frsize);
        const std::string bloco(4096, 'x');
        while (::write(fd, bloco.data(), bloco.size()) > 0) {
        }
        ::close(fd);
    }
    ~Enchimento() { std::filesystem::remove(arquivo); }
};

// A receipt-only till with an open coupon 000005 of one item of 23,90.
struct Caixa {
    SessaoTeste st;
    std::unique_ptr<SaleSession> s;
    EmissorTeste *emissor = nullptr;

    Caixa() {
        auto &m = st.b.v();
        m.FormasDinheiro = {"DINHEIRO"};
        st.b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}};
        st.b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, PDV_ABERTO = 'SIM'");
        st.b.contexto->principal.InstanciaFiscal = 0;
        st.b.contexto->principal.CodOperador = 2;
        st.b.contexto->principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
        st.b.Sql("INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, DATA, HORA, TOTALIZADO, PAGO1, PAGO2, PAGO3, "
                 "FINALIZADO) VALUES ('000005', '000005', 'CX001', '2026-12-14', '10:00:00', 0, 0, 0, 0, 0)");
        auto portas = st.Portas();
        portas.impressora = std::make_unique<test::ImpressoraOk>();
        s = std::make_unique<SaleSession>(*st.b.contexto, std::move(portas));
        auto em = std::make_unique<EmissorTeste>();
        emissor = em.get();
        s->emissores.Registrar(std::move(em));
        s->cupom.FlagsAbertura();
        s->cupomAberto.numero = "000005";
        s->cupomAberto.abertura = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
        s->cupomAberto.total = base::Currency::FromDouble(23.9);
        s->cupomAberto.quantidadeItens = 1;
        ItemCupom item;
        item.numero = 1;
        item.codigo = "10";
        item.quantidade = 2;
        item.unitario = base::Currency::FromRaw(119500);
        item.total = base::Currency::FromRaw(239000);
        item.cst = "060";
        item.unidade = "UN";
        s->LancaItem(item, "");
    }
    static ValoresFechamento dinheiro(double valor) {
        ValoresFechamento v;
        v.pagamentos[0] = {"DINHEIRO", base::Currency::FromDouble(valor), 1};
        v.totalPagar = base::Currency::FromDouble(23.9);
        v.totalizador = base::Currency::FromDouble(valor);
        v.troco = v.totalizador - v.totalPagar;
        return v;
    }
    std::string ultimoDialogo() const {
        return st.dialogos->vistos.empty() ? std::string() : st.dialogos->vistos.back().texto;
    }
};

TEST(PastaBloqueioCheia, AVendaOMovimentoEOCancelamentoEsperamPeloEspaco) {
    const std::string pasta = test::PastaBloqueioPequena();
    if (pasta.empty())
        GTEST_SKIP() << test::MotivoSemPastaPequena();
    ASSERT_EQ(platform::db::PrepararFirebirdEmbarcado().pastaBloqueio, pasta);
    Caixa c;
    c.st.b.contexto->settings.Gravar("BancoLocal", "EspacoMinimoMB", "16");
    {
        // Nothing below may reach the database while the folder is full: each path is refused first.
        Enchimento cheio(pasta);
        struct statvfs v {};
        ASSERT_EQ(::statvfs(pasta.c_str(), &v), 0);
        ASSERT_LT(static_cast<unsigned long long>(v.f_bavail) * v.f_frsize, 1024ull * 1024);

        EXPECT_FALSE(c.s->ConfirmarFechamento(Caixa::dinheiro(30), 0));
        EXPECT_TRUE(c.ultimoDialogo().starts_with("Disco cheio!")) << c.ultimoDialogo();
        EXPECT_EQ(c.emissor->emitidos, 0);
        EXPECT_TRUE(c.s->cupom.Aberto());

        c.st.dialogos->vistos.clear();
        c.s->CancelarCupom1Click(); // F4
        EXPECT_TRUE(c.ultimoDialogo().starts_with("Disco cheio!")) << c.ultimoDialogo();
        EXPECT_TRUE(c.s->cupom.Aberto());

        std::string recusa;
        const auto r = backoffice::RegistrarMovimentoCaixa(
            *c.st.b.contexto, {backoffice::TipoMovimento::Sangria, 1000, "Troco", std::nullopt},
            [](const platform::report::Report &) {},
            {[&](const std::string &texto) { recusa = texto; },
             [](const std::string &, app::TfrmDialogTipo) {}},
            [] { return QDateTime(QDate(2026, 12, 14), QTime(11, 0)); });
        EXPECT_FALSE(r.gravado);
        EXPECT_TRUE(recusa.starts_with("Disco cheio!")) << recusa;
    }
    // The room is back: the coupon, kept as it was, is recorded by the same confirmation.
    EXPECT_EQ(c.st.Inteiro("select count(*) from NAO_FISCAL"), 0);
    EXPECT_EQ(c.st.Inteiro("select count(*) from CUPOM"), 0);
    EXPECT_EQ(c.st.Inteiro("select count(*) from CUPOM_TEMP"), 1);
    EXPECT_TRUE(c.s->ConfirmarFechamento(Caixa::dinheiro(30), 0)) << c.ultimoDialogo();
    EXPECT_EQ(c.st.Inteiro("select count(*) from CUPOM where CANCELADO = 0"), 1);
    EXPECT_FALSE(c.s->cupom.Aberto());
}

} // namespace
} // namespace zv::sale
