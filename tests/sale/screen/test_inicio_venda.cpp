// The sale screen's start: the NF-e component configured and the certificate's expiry warned of, the card
// transactions a stop left pending undone on a resumed coupon, the receipt kept with a coupon the start
// resumes, and the coupon's opening, whose recovery row and open mark are written together.

#include "sale/screen/CaixaCancelamento.h"

#include "sale/PortaTEF.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace zv::sale {
namespace {

using test::CaixaCancelamento;

// A receipt document as the confirmation issues it.
DocumentoEmitido comprovante(const std::string &arquivo) {
    DocumentoEmitido d;
    d.sucesso = d.contingencia = true;
    d.caminho = arquivo;
    return d;
}

// The certificate of the NF-e component as the start finds it.
void certificado(CaixaCancelamento &c, std::optional<QDateTime> validade) {
    c.t.fiscal->validade = validade;
}

const test::DialogosFalsos::Visto *aviso(const test::DialogosFalsos &d) {
    for (const auto &v : d.vistos)
        if (v.titulo == "Aviso")
            return &v;
    return nullptr;
}

TEST(InicioVenda, AvisoDoCertificado) {
    const QDateTime agora(QDate(2026, 12, 14), QTime(10, 30, 5)); // the fake clock
    struct Caso {
        const char *nome;
        std::optional<QDateTime> validade;
        int nfceSat;
        int ativaNFiscal;  // the till's InstanciaFiscal is 0
        const char *texto; // "" for no warning
    };
    const Caso casos[] = {
        {"expirado", agora.addSecs(-60), 0, 1, "ATENÇÃO! O Certificado Digital EXPIROU. Favor renovar."},
        {"15 dias", agora.addDays(15).addSecs(60), 0, 0,
         "ATENÇÃO! O Certificado Digital irá expirar em 15 dias. Favor renovar."},
        {"hoje", agora.addSecs(3600), 0, 0,
         "ATENÇÃO! O Certificado Digital irá expirar em 0 dias. Favor renovar."},
        {"16 dias", agora.addDays(16).addSecs(60), 0, 0, ""},
        {"15 dias noutra instância", agora.addDays(15), 0, 1, ""},
        {"caixa SAT", agora.addSecs(-60), 1, 0, ""},
        {"sem certificado", std::nullopt, 0, 0, ""},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        CaixaCancelamento c;
        c.t.b.Sql("UPDATE PARAMETROS SET NFCE_SAT = " + std::to_string(k.nfceSat) +
                  ", ATIVA_N_FISCAL = " + std::to_string(k.ativaNFiscal));
        certificado(c, k.validade);
        c.queda();
        c.abrir({});
        const auto *v = aviso(*c.t.dialogos);
        if (*k.texto == '\0') {
            EXPECT_EQ(v, nullptr) << v->texto;
            EXPECT_TRUE(c.frm->isVisible()); // the screen starts all the same
            continue;
        }
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->texto, k.texto);
        EXPECT_EQ(v->espera, 8);
        // The expiry read is the certificate the NF-e component was just configured with.
        const auto &chamadas = c.t.fiscal->chamadas;
        ASSERT_GE(chamadas.size(), 2u);
        EXPECT_EQ(chamadas[chamadas.size() - 2], "ConfigurarNFCe");
        EXPECT_EQ(chamadas.back(), "ValidadeCertificado");
    }
}

struct TefContado : PortaTEF {
    int *cancelamentos;
    explicit TefContado(int *n) : cancelamentos(n) {}
    void CancelarVendaTef() override { ++*cancelamentos; }
};

TEST(InicioVenda, CupomRetomadoDesfazOTefPendenteComSimOuNao) {
    for (const bool sim : {true, false}) {
        for (const bool habTef : {true, false}) {
            SCOPED_TRACE(std::string(sim ? "sim" : "nao") + (habTef ? " com TEF" : " sem TEF"));
            CaixaCancelamento c;
            c.registrar({"555"});
            c.queda();
            int cancelamentos = 0;
            c.t.ajustarPortas = [&](SalePorts &p) { p.tef = std::make_unique<TefContado>(&cancelamentos); };
            c.t.b.v().HabTEF = habTef;
            c.abrir({sim});
            EXPECT_EQ(c.s().cupom.Aberto(), sim);
            EXPECT_EQ(cancelamentos, habTef ? 1 : 0);
            c.t.b.v().HabTEF = false;
        }
    }
}

// The receipt issued before the stop: reused when the resumed coupon is confirmed (no second issue), and
// forgotten with the coupon when the operator cancels it.
TEST(InicioVenda, ComprovanteEmitidoAntesDaQuedaSegueOCupom) {
    for (const bool sim : {true, false}) {
        SCOPED_TRACE(sim ? "sim" : "nao");
        CaixaCancelamento c;
        const std::string pasta = c.t.b.pasta() + "/PDV/Comprovantes";
        std::filesystem::create_directories(pasta);
        c.t.b.Sql("UPDATE PARAMETROS SET PASTA_XML_COMPROVANTES = '" + pasta + "'");
        const std::string arquivo = pasta + "/CP000001.xml";
        c.registrar({"7891000100103", "555"});
        // The document as the confirmation issued it, then the stop.
        std::ofstream(arquivo) << "<comprovante/>";
        c.s().cupomAberto.documento = comprovante(arquivo);
        c.s().cupomAberto.tipoDocumento = TipoDocumento::Comprovante;
        c.s().GuardaDocumentoCupom();
        // A rewrite of the receipt the stop caught halfway leaves its hidden temporary file.
        const std::string temporario = pasta + "/.CP000001.xml.tmp";
        if (!sim)
            std::ofstream(temporario) << "<compro";
        c.queda();
        EXPECT_EQ(c.texto("select DOC_ARQUIVO from CUPOM_TEMP"), arquivo);

        c.abrir({sim});
        auto *emissor =
            dynamic_cast<test::ComprovanteCancelamento *>(c.s().emissores.Para(TipoDocumento::Comprovante));
        ASSERT_NE(emissor, nullptr);
        if (sim) {
            ASSERT_TRUE(c.s().cupomAberto.documento.has_value());
            EXPECT_EQ(c.s().cupomAberto.documento->caminho, arquivo);
            c.tecla(Qt::Key_F3);
            c.tecla(Qt::Key_Return);
            c.tecla(Qt::Key_Return);
            c.digita("50,00");
            c.tecla(Qt::Key_Return);
            c.tecla(Qt::Key_Return);
            EXPECT_FALSE(c.s().cupom.Aberto());
            EXPECT_EQ(emissor->emitidos, 0);
            EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 0"), 1);
            EXPECT_EQ(c.texto("select CHAVE_NFCE from CUPOM where NUMERO = '000001'"), arquivo);
            EXPECT_TRUE(std::filesystem::exists(arquivo));
        } else {
            EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 1"), 1);
            EXPECT_FALSE(std::filesystem::exists(arquivo));
            EXPECT_FALSE(std::filesystem::exists(temporario));
        }
    }
}

// A note issued before the stop exists for the tax authority: No cannot give the coupon up, it is
// resumed with its note (finished with it, cancelled afterwards if need be).
TEST(InicioVenda, NotaEmitidaAntesDaQuedaNaoEDescartada) {
    CaixaCancelamento c;
    c.registrar({"555"});
    DocumentoEmitido nota;
    nota.sucesso = nota.autorizada = true;
    nota.numero = 7;
    nota.chave = std::string(44, '3');
    nota.protocolo = "133260000000001";
    nota.caminho = "/notas/" + nota.chave + "-nfe.xml";
    c.s().cupomAberto.documento = nota;
    c.s().cupomAberto.tipoDocumento = TipoDocumento::NFCe;
    c.s().GuardaDocumentoCupom();
    c.queda();

    c.abrir({false, true});
    EXPECT_TRUE(c.s().cupom.Aberto());
    ASSERT_TRUE(c.s().cupomAberto.documento.has_value());
    EXPECT_EQ(c.s().cupomAberto.documento->chave, nota.chave);
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP where DOC_CHAVE = '" + nota.chave + "'"), 1);
    bool avisou = false;
    for (const auto &visto : c.t.dialogos->vistos)
        avisou = avisou || visto.texto.find("não pode ser descartado") != std::string::npos;
    EXPECT_TRUE(avisou);
}

// A change to the resumed coupon forgets the receipt on the recovery row too: a second stop never resumes
// with a receipt that no longer matches the coupon.
TEST(InicioVenda, ItemNovoNoCupomRetomadoEsqueceOComprovanteGuardado) {
    CaixaCancelamento c;
    c.registrar({"555"});
    c.s().cupomAberto.documento = comprovante("/comprovantes/CP000001.xml");
    c.s().cupomAberto.tipoDocumento = TipoDocumento::Comprovante;
    c.s().GuardaDocumentoCupom();
    c.queda();
    c.abrir({true});
    ASSERT_TRUE(c.s().cupomAberto.documento.has_value());
    c.registrar({"555"});
    EXPECT_FALSE(c.s().cupomAberto.documento.has_value());
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP where DOC_TIPO is null"), 1);
}

// The open mark cannot be written: the opening fails whole, leaving no recovery row whose number would
// block the next coupon.
TEST(InicioVenda, AberturaGravaLinhaEMarcaJuntas) {
    CaixaCancelamento c;
    c.t.b.Sql("CREATE EXCEPTION SEM_MARCA 'marca recusada'");
    c.t.b.Sql(
        "CREATE TRIGGER PARAMETROS_SEM_MARCA FOR PARAMETROS BEFORE UPDATE AS BEGIN IF (NEW.PDV_ABERTO = "
        "'SIM') THEN EXCEPTION SEM_MARCA; END");
    c.registrar({"555"});
    EXPECT_FALSE(c.s().cupom.Aberto());
    EXPECT_TRUE(c.exibiu("ERRO AO ABRIR O CUPOM!"));
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "NAO");
    c.t.b.Sql("DROP TRIGGER PARAMETROS_SEM_MARCA");
    c.registrar({"555"});
    EXPECT_TRUE(c.s().cupom.Aberto());
    EXPECT_EQ(c.s().cupomAberto.numero, "000001");
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP where NUMERO = '000001'"), 1);
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "SIM");
}

} // namespace
} // namespace zv::sale

namespace zv::sale {
namespace {

// The start shows its wait texts while it checks and rebuilds the open coupon, and hides the window
// before asking; it reads the product lookup's column from the parameter table.
TEST(InicioVenda, JanelaDeEsperaEColunaDaConsulta) {
    CaixaCancelamento c;
    c.registrar({"555"});
    c.queda();
    // The first start wrote the parameter with its default.
    EXPECT_EQ(c.texto("select PARVAL from CONFIG where PARNOM = 'COLUNA_CONSULTA_PRODUTOS'"), "0");
    c.t.b.Sql("UPDATE CONFIG SET PARVAL = '2' WHERE PARNOM = 'COLUNA_CONSULTA_PRODUTOS'");
    c.t.janelas->mensagens.clear(); // what the second start shows
    c.abrir({true});
    EXPECT_EQ(c.t.janelas->mensagens,
              (std::vector<std::string>{"Aguarde! Verificando status do Cupom Fiscal...",
                                        "Aguarde! Recuperando dados do cupom em aberto...", "", ""}));
    EXPECT_EQ(c.t.b.v().ColunaConsultaProdutos, 2);
}

// In order-module mode the start runs the order program unless it already runs.
TEST(InicioVenda, ProgramaDoModuloSoIniciaQuandoNaoRoda) {
    for (const bool rodando : {false, true}) {
        SCOPED_TRACE(rodando ? "rodando" : "parado");
        CaixaCancelamento c;
        c.queda();
        c.t.b.v().ModuloAtivo = true;
        // A name of its own: an order program of another test running on the machine is not this one.
        c.t.b.contexto->modulo.PrefixoSistema = "zvinicio" + std::to_string(::getpid());
        c.t.processos->rodando = rodando;
        c.abrir({});
        EXPECT_EQ(c.t.processos->iniciados, rodando ? 0 : 1);
        EXPECT_TRUE(c.t.processos->rodando);
    }
}

} // namespace
} // namespace zv::sale
