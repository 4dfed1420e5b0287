// Coupon cancellation at the sale screen: F4 on the open coupon and on the latest finished one, the
// imported pre-sale, the finished coupon by number or NFC-e number, the NFC-e event's answers (through a
// scripted cancellation of the tax authority's side), the SAT branch, the order module's counter and the
// back office and fuel databases on a private MariaDB server.

#include "sale/screen/CaixaCancelamento.h"

#include "MariaDbServer.h"
#include "app/Utilitarios.h"
#include "platform/os/Paths.h"
#include "platform/report/Report.h"

#include <filesystem>

namespace zv::sale {
namespace {

using test::CaixaCancelamento;
using Situacao = RespostaCancelamentoNFCe::Situacao;

constexpr const char *kCaixaLivre = "             C A I X A    L I V R E";

// A finished coupon of this till (key "CX001" + "001" + number) with one item per code given.
struct CupomFechado {
    std::string numero;
    std::string data = "2026-12-10";
    std::string hora = "10:00:00";
    int offline = 2;
    int nfceNum = 0;
    std::string protocolo{};
    std::string chave{};
    double total = 12.5;
    std::vector<std::string> barras = {""};
    int numabast = 0;
};

std::string chaveCupom(const std::string &numero) {
    return app::CompletaZeros("CX001", 20) + "001" + app::CompletaZeros(numero, 12);
}

void gravar(CaixaCancelamento &c, const CupomFechado &f) {
    const std::string chave = chaveCupom(f.numero);
    platform::db::Query q(
        *c.t.b.conexao,
        "insert into CUPOM (CODIGO, NUMERO, CCF, ECF, DATA, HORA, QTDE_ITEM, VALOR_PRODUTO, "
        "VALOR_TOTAL, VALOR_PAGO, CANCELADO, COD_CAIXA, OFFLINE, NFCE_NUM, NFCE_PROTOCOLO, "
        "CHAVE_NFCE, NFCE_CANCELADA, EX, WEB_EX, CANC_EX) values (:C, :N, :N, 'CX001', :D, :H, 1, "
        ":T, :T, :T, 0, 1, :O, :NN, :P, :K, 'N', 1, 1, 1)");
    q.bind(":C", chave)
        .bind(":N", f.numero)
        .bind(":D", QVariant(QDate::fromString(QString::fromStdString(f.data), Qt::ISODate)))
        .bind(":H", QVariant(QTime::fromString(QString::fromStdString(f.hora), Qt::ISODate)))
        .bind(":T", f.total)
        .bind(":O", f.offline)
        .bind(":NN", f.nfceNum)
        .bind(":P", f.protocolo)
        .bind(":K", f.chave)
        .exec();
    int item = 1;
    for (const auto &barra : f.barras) {
        platform::db::Query i(
            *c.t.b.conexao,
            "insert into CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
            "VALOR_UNITARIO, VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, "
            "ALIQUOTA, COD_TOTALIZADOR, CANCELADO, GRADE_CODBARRAS, NUMABAST, EX) values (:C, "
            ":CC, :I, 5, 'UN', 1, 4.5, 4.5, 0, 0, 4.5, '060', 18, 'F1', 0, :B, :A, 0)");
        i.bind(":C", chave + app::CompletaZeros(std::to_string(item), 3))
            .bind(":CC", chave)
            .bind(":I", item)
            .bind(":B", barra)
            .bind(":A", f.numabast)
            .exec();
        ++item;
    }
}

// The tax authority's side of an NFC-e cancellation, scripted; records what it was asked.
struct CancelamentoNFCeRoteiro : CancelamentoNFCe {
    RespostaCancelamentoNFCe resposta;
    std::vector<CupomNFCeCancelar> pedidos;
    RespostaCancelamentoNFCe Cancelar(const CupomNFCeCancelar &cupom) override {
        pedidos.push_back(cupom);
        return resposta;
    }
};

RespostaCancelamentoNFCe homologado(bool consultaRespondida = true) {
    RespostaCancelamentoNFCe r;
    r.situacao = Situacao::Homologado;
    r.cStatLote = 128;
    r.cStatEvento = 135;
    r.xMotivo = "Evento registrado e vinculado a NF-e";
    r.consultaRespondida = consultaRespondida;
    r.cStatConsulta = consultaRespondida ? 101 : 0;
    r.protocolo = "135260000000456";
    r.nNF = "321";
    r.chave = "35261211222333000181650010000003211405178934";
    r.vNF = 12.5;
    return r;
}

std::string variavel(const Windows::Variaveis &vs, const std::string &nome) {
    for (const auto &[n, v] : vs)
        if (n == nome)
            return v;
    return "<ausente>";
}

int vezes(const std::vector<std::string> &lista, const std::string &texto) {
    return static_cast<int>(std::count(lista.begin(), lista.end(), texto));
}

bool viuDialogo(const test::DialogosFalsos &d, const std::string &inicio) {
    for (const auto &v : d.vistos)
        if (v.texto.starts_with(inicio))
            return true;
    return false;
}

TEST(CancelamentoCupom, F4NoCupomAbertoGravaOCanceladoComOsItensVivos) {
    CaixaCancelamento c;
    c.registrar({"7891000100103", "555", "7000000000006"});
    c.pedirCancelamento("2");
    c.tecla(Qt::Key_Return);
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);

    EXPECT_NE(c.impresso().find("***** VENDA CANCELADA *****"), std::string::npos);
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 1 and CANC_EX = 1 and NUMERO = '000001' and "
                  "VALOR_TOTAL = 40.9 and QTDE_ITEM = 2 and CPF_CONSUMIDOR is null"),
              1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 1"), 2);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM"), 2);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where ITEM = 2"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 0);
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "NAO");
    EXPECT_EQ(c.display(), kCaixaLivre);
    EXPECT_FALSE(c.s().cupom.Aberto());
    EXPECT_EQ(c.s().grid.RowCount(), 0);

    // The next sale opens the next number.
    c.registrar({"555"});
    EXPECT_EQ(c.s().cupomAberto.numero, "000002");
}

TEST(CancelamentoCupom, PagamentoDigitadoNoFechamentoGravaSuaForma) {
    CaixaCancelamento c;
    c.registrar({"555"});
    c.tecla(Qt::Key_F3);
    c.tecla(Qt::Key_Return); // discount
    c.tecla(Qt::Key_Return); // form 1: DINHEIRO
    c.digita("20,00");
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Escape); // back to the items
    ASSERT_FALSE(c.pf->isVisible());
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA"), 1);
    EXPECT_EQ(
        c.n("select count(*) from CUPOM_FORMA where PRESTACAO = 1 and VALOR = 20 and FORMA = 'DINHEIRO' and "
            "TIPO = 'CUPOM NAO FISCAL' and FORMA_TIPO = " +
            std::to_string(c.t.b.modulo().tbeFormaparaIntTipo("DINHEIRO"))),
        1);
}

// A finished sale's surcharge and discount belong to it alone: the next coupon, cancelled while open,
// records none of them.
TEST(CancelamentoCupom, AcrescimoDaVendaAnteriorNaoPassaAoProximoCupom) {
    CaixaCancelamento c;
    c.t.b.v().DescAcres = "1111";
    c.registrar({"555"});
    c.tecla(Qt::Key_F3);
    ASSERT_TRUE(c.pf->isVisible());
    for (int i = 0; i < 3; ++i)
        c.tecla(Qt::Key_F6); // "Acréscimo - R$:"
    c.digita("1,00");
    c.tecla(Qt::Key_Return);
    ASSERT_DOUBLE_EQ(c.s().cupomAberto.acrescimo.ToDouble(), 1.00);
    c.tecla(Qt::Key_Return); // form 1: DINHEIRO
    c.digita("5,50");
    c.tecla(Qt::Key_Return);
    ASSERT_EQ(c.foco(), c.pf->bt_confirmar_fechamento);
    c.tecla(Qt::Key_Return);
    ASSERT_FALSE(c.s().cupom.Aberto()) << c.display() << c.t.b.Log();
    EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000001' and VALOR_ACRESCIMO = 1"), 1);
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.acrescimo.ToDouble(), 0);
    EXPECT_DOUBLE_EQ(c.s().cupomAberto.total.ToDouble(), 0);

    c.registrar({"7891000100103"});
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000002' and CANCELADO = 1 and "
                  "VALOR_ACRESCIMO = 0 and VALOR_DESCONTO = 0 and VALOR_TOTAL = 25.9"),
              1);
}

TEST(CancelamentoCupom, ErroDaImpressoraNaoGravaNada) {
    CaixaCancelamento c;
    c.registrar({"555"});
    c.t.b.contexto->principal.PortaImpressora = c.t.b.pasta() + "/nao/existe/impressora.txt";
    c.tecla(Qt::Key_F4);
    EXPECT_TRUE(c.exibiu("Erro na impressora"));
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 1);
    EXPECT_TRUE(c.s().cupom.Aberto());
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "SIM");
}

TEST(CancelamentoCupom, ComSupervisorGravaSeuCodigo) {
    CaixaCancelamento c;
    c.t.b.v().AutorizaCancCupom = true;
    c.registrar({"555"});
    c.tecla(Qt::Key_F4);
    ASSERT_TRUE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.pc->lb_cancelar->text(), "Cancelar Cupom");
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
    c.senha(test::kSenhaGerente);
    EXPECT_EQ(c.n("select COD_SUP_AUT from CUPOM where CANCELADO = 1"), test::kCodigoGerente);
    EXPECT_FALSE(c.s().cupom.Aberto());
}

// COD_SUP_AUT names who authorised this cancellation: nobody when no password was asked, even after a
// supervisor authorised something else (the drawer); and an authorisation is spent by its cancellation.
TEST(CancelamentoCupom, SupervisorSoDoProprioCancelamento) {
    CaixaCancelamento c;
    c.t.b.Sql("UPDATE PARAMETROS SET GAVETA_TIPO = 1");
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(c.frm->pn_senha_cancelar->isVisible());
    c.senha(test::kSenhaGerente);
    ASSERT_EQ(c.s().modulo().CodSupervisor, test::kCodigoGerente);

    c.registrar({"555"});
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 1 and "
                  "COD_SUP_AUT is null"),
              1);

    c.t.b.v().AutorizaCancCupom = true;
    c.registrar({"555"});
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    c.senha(test::kSenhaGerente);
    EXPECT_EQ(c.n("select COD_SUP_AUT from CUPOM where NUMERO = '000002'"), test::kCodigoGerente);
    EXPECT_FALSE(c.s().cancelamento.SupervisorCancelamento);

    c.t.b.v().AutorizaCancCupom = false;
    c.registrar({"555"});
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000003' and CANCELADO = 1 and "
                  "COD_SUP_AUT is null"),
              1);
}

// The till's own last finished coupon by its number: two coupons in one second, the clock set back
// before the last one, another till's row with a larger number.
TEST(CancelamentoCupom, SemCupomAbertoCancelaOUltimoComprovante) {
    CaixaCancelamento c;
    const std::string pasta = platform::os::PastaDoPrograma() + "snd";
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    const std::string xml = c.t.b.pasta() + "/CP000007.xml";
    { std::ofstream(xml) << "<comprovante/>"; }
    c.t.b.v().WebAtivo = true;
    gravar(c, {.numero = "000005", .data = "2026-12-12", .hora = "08:00:00"});
    gravar(c, {.numero = "000006", .data = "2026-12-12", .hora = "08:00:00"});
    gravar(c, {.numero = "000007", .data = "2026-12-11", .hora = "20:00:00", .chave = xml, .total = 9.9});
    gravar(c, {.numero = "000009", .data = "2026-12-13", .hora = "09:00:00"});
    c.t.b.Sql("update CUPOM set COD_CAIXA = " + std::to_string(c.t.b.v().CodCaixa + 1) +
              " where NUMERO = '000009'");
    c.tecla(Qt::Key_F4);

    EXPECT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 1"), 1);
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000007'"), 1);
    EXPECT_EQ(c.n("select CANC_EX from CUPOM where NUMERO = '000007'"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 1"), 1);
    EXPECT_NE(c.impresso().find("***** VENDA CANCELADA *****"), std::string::npos);
    ASSERT_EQ(vezes(c.t.janelas->abertas, "Relatorio ImpCancelamento.fr3"), 1);
    const auto &vs = c.t.janelas->variaveis;
    EXPECT_EQ(variavel(vs, "numero"), "000007");
    EXPECT_EQ(variavel(vs, "chave"), "Sem Chave");
    EXPECT_EQ(variavel(vs, "protocolo"), "Sem Protocolo");
    EXPECT_EQ(variavel(vs, "valor"), "9,90");
    EXPECT_EQ(variavel(vs, "hora"), "14/12/26 10:30:05");
    int copias = 0;
    for (const auto &e : std::filesystem::directory_iterator(pasta))
        copias += e.path().filename().string().find("CP000007") != std::string::npos;
    EXPECT_GE(copias, 1);

    // Again: the latest is cancelled already; no second voucher.
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_TRUE(c.exibiu("Cupom já cancelado!"));
    EXPECT_EQ(vezes(c.t.janelas->abertas, "Relatorio ImpCancelamento.fr3"), 1);
    std::filesystem::remove_all(pasta);
}

// On a free till where cancelling asks the supervisor, F4 first says what it would cancel: a coupon that
// cannot be cancelled is refused with its reason before any password, and the panel names the coupon
// that can. Ctrl+G on a till without a drawer says so before any password too.
TEST(CancelamentoCupom, MotivoAntesDaSenhaDoSupervisor) {
    CaixaCancelamento c;
    c.t.b.v().AutorizaCancCupom = true;
    c.tecla(Qt::Key_F4);
    EXPECT_FALSE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.display(), "Cupom não encontrado!");

    gravar(c, {.numero = "000006"});
    c.t.b.Sql("update CUPOM set CANCELADO = 1 where NUMERO = '000006'");
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_FALSE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.display(), "Cupom já cancelado!");
    EXPECT_EQ(c.foco(), c.frm->ed_barra);

    gravar(c, {.numero = "000007", .hora = "11:00:00"});
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    ASSERT_TRUE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.pc->lb_cancelar->text(), "Cancelar Cupom 000007");
    c.senha(test::kSenhaGerente);
    EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000007' and CANCELADO = 1"), 1);

    // The drawer: not configured is said at once; configured asks the supervisor.
    c.t.b.Sql("UPDATE PARAMETROS SET GAVETA_TIPO = 0");
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_G, Qt::ControlModifier);
    EXPECT_FALSE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_TRUE(c.exibiu("GAVETA NÃO CONFIGURADA NESTE CAIXA"));
    EXPECT_EQ(c.foco(), c.frm->ed_barra);
    c.t.b.Sql("UPDATE PARAMETROS SET GAVETA_TIPO = 1");
    c.tecla(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(c.frm->pn_senha_cancelar->isVisible());
    EXPECT_EQ(c.pc->lb_cancelar->text(), "Abrir Gaveta");
}

TEST(CancelamentoCupom, CupomVazioNaoEncontrado) {
    CaixaCancelamento c;
    c.tecla(Qt::Key_F4);
    EXPECT_EQ(c.display(), "Cupom não encontrado!");
    EXPECT_TRUE(c.t.janelas->abertas.empty());
}

TEST(CancelamentoCupom, NumeroDigitadoAntesDoNumeroDaNFCe) {
    struct Caso {
        const char *digitado;
        const char *cancelado;
    };
    // 000020 is one coupon's number and the other's NFC-e number; 30 only an NFC-e number.
    const Caso casos[] = {
        {"10", "000010"}, {"000020", "000020"}, {"20", "000020"}, {"30", "000020"}, {"99", ""}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.digitado);
        CaixaCancelamento c;
        gravar(c, {.numero = "000010", .offline = 0, .nfceNum = 20});
        gravar(c, {.numero = "000020", .offline = 0, .nfceNum = 30});
        EXPECT_EQ(c.s().cancelamento.Cancela_cupom_fechado(caso.digitado), *caso.cancelado != 0);
        EXPECT_EQ(c.texto("select NUMERO from CUPOM where CANCELADO = 1"), caso.cancelado);
        EXPECT_LE(c.n("select count(*) from CUPOM where CANCELADO = 1"), 1);
    }
}

TEST(CancelamentoCupom, ContadorDoModuloDeBebidasCai) {
    CaixaCancelamento c;
    c.t.b.Sql("UPDATE PARAMETROS SET MODULO_MIRVENAS_NUMBAT = 5");
    c.s().modulo().ModuloAtivo = true;
    gravar(c, {.numero = "000003", .barras = {"CSB0001", "7891000100103", "CSB0002"}});
    EXPECT_TRUE(c.s().cancelamento.Cancela_cupom_fechado(""));
    EXPECT_EQ(c.n("select MODULO_MIRVENAS_NUMBAT from PARAMETROS"), 3);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 1"), 3);
}

// The NFC-e branch with the authority's answers scripted.
struct CaixaNFCe : CaixaCancelamento {
    CancelamentoNFCeRoteiro *sefaz = nullptr;
    CaixaNFCe() {
        auto r = std::make_unique<CancelamentoNFCeRoteiro>();
        sefaz = r.get();
        s().cancelamento.cancelamentoNFCe = std::move(r);
        s().modulo().CodSupervisor = test::kCodigoGerente;
        gravar(*this, {.numero = "000008",
                       .offline = 0,
                       .nfceNum = 321,
                       .protocolo = "135260000000123",
                       .chave = "35261211222333000181650010000003211405178934"});
        // The same note number in another series, of an earlier numbering.
        gravar(*this,
               {.numero = "000002", .data = "2025-01-10", .offline = 0, .nfceNum = 321, .protocolo = "1"});
    }
};

TEST(CancelamentoNFCe, HomologadoGravaSoEsteCupomEImprimeComChaveEProtocolo) {
    CaixaNFCe c;
    c.sefaz->resposta = homologado();
    c.t.dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
    c.tecla(Qt::Key_F4);

    ASSERT_EQ(c.sefaz->pedidos.size(), 1u);
    EXPECT_EQ(c.sefaz->pedidos[0].chave, "35261211222333000181650010000003211405178934");
    EXPECT_EQ(c.sefaz->pedidos[0].justificativa, "Cliente desistiu da compra no caixa");
    EXPECT_EQ(c.sefaz->pedidos[0].data, QDate(2026, 12, 10));
    EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000008' and CANCELADO = 1 and NFCE_CANCELADA = "
                  "'S' and "
                  "CANC_EX = 0 and WEB_EX = 0 and COD_SUP_AUT is null"), // no password asked
              1);
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000002'"), 0);
    EXPECT_EQ(c.texto("select NFCE_CANCELADA from CUPOM where NUMERO = '000002'"), "N");
    EXPECT_TRUE(viuDialogo(*c.t.dialogos, "Informação do Evento\rcStat: 135\rNúmero da NFCe: 321\r"
                                          "Mensagem: Cancelamento de NF-e homologado"));
    EXPECT_NE(c.impresso().find("***** VENDA CANCELADA *****"), std::string::npos);
    const auto &vs = c.t.janelas->variaveis;
    EXPECT_EQ(variavel(vs, "numero"), "321");
    EXPECT_EQ(variavel(vs, "chave"), "35261211222333000181650010000003211405178934");
    EXPECT_EQ(variavel(vs, "protocolo"), "135260000000456");
    EXPECT_EQ(variavel(vs, "valor"), "12,50");

    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4); // the latest is the same note
    EXPECT_TRUE(viuDialogo(*c.t.dialogos, "NFCe já Cancelada"));
    EXPECT_EQ(c.sefaz->pedidos.size(), 1u);
    EXPECT_EQ(vezes(c.t.janelas->abertas, "Relatorio ImpCancelamento.fr3"), 1);
}

TEST(CancelamentoNFCe, RecusasMostramOMotivoENadaMuda) {
    struct Caso {
        const char *nome;
        Situacao situacao;
        int lote, evento;
        const char *dialogo;
    };
    const Caso casos[] = {
        {"evento 573", Situacao::EventoRecusado, 128, 573,
         "Informação do Evento\rcStat: 573\rNúmero da NFCe: 321\rMensagem: Rejeicao: Duplicidade de evento"},
        {"lote 215", Situacao::LoteRecusado, 215, 0,
         "Informação do Evento\rcStat: 215\rNúmero da NFCe: 321\rMensagem: Rejeicao: Falha no schema XML"},
        {"erro", Situacao::Erro, 0, 0, "Erro ao enviar Evento\rsem conexão"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CaixaNFCe c;
        c.sefaz->resposta.situacao = caso.situacao;
        c.sefaz->resposta.cStatLote = caso.lote;
        c.sefaz->resposta.cStatEvento = caso.evento;
        c.sefaz->resposta.nNF = "321";
        c.sefaz->resposta.xMotivo =
            caso.lote == 215 ? "Rejeicao: Falha no schema XML" : "Rejeicao: Duplicidade de evento";
        c.sefaz->resposta.erro = "sem conexão";
        c.t.dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
        c.tecla(Qt::Key_F4);
        EXPECT_TRUE(viuDialogo(*c.t.dialogos, caso.dialogo));
        EXPECT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 1"), 0);
        EXPECT_EQ(c.impresso().find("VENDA CANCELADA"), std::string::npos);
        EXPECT_EQ(vezes(c.t.janelas->abertas, "Relatorio ImpCancelamento.fr3"), 0);
    }
}

TEST(CancelamentoNFCe, JustificativaCurtaOuCanceladaNaoEnvia) {
    for (const auto &entrada : {std::optional<std::string>("curta demais"), std::optional<std::string>()}) {
        CaixaNFCe c;
        c.sefaz->resposta = homologado();
        c.t.dialogos->entradas = {entrada};
        c.tecla(Qt::Key_F4);
        EXPECT_TRUE(c.sefaz->pedidos.empty());
        EXPECT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 1"), 0);
        if (entrada) {
            EXPECT_TRUE(viuDialogo(*c.t.dialogos, "A justificativa deve ter no mínimo 15 caracteres!"));
        }
    }
}

TEST(CancelamentoNFCe, EventoRegistradoSemConsultaFicaCanceladoEAvisaOTimeout) {
    CaixaNFCe c;
    c.sefaz->resposta = homologado(false);
    c.s().modulo().ModuloAtivo = true; // the order module's text, no box
    EXPECT_TRUE(c.s().cancelamento.Cancela_cupom_fechado(""));
    ASSERT_EQ(c.sefaz->pedidos.size(), 1u);
    EXPECT_EQ(c.sefaz->pedidos[0].justificativa, "Cancelamento realizado pelo frentista de loja.");
    EXPECT_TRUE(viuDialogo(*c.t.dialogos, "TIMEOUT ao enviar Evento\rcStat: 135\rNúmero da NFCe: 321"));
    EXPECT_TRUE(c.exibiu("TIMEOUT no cancelamento da NFCe"));
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000008'"), 1);
}

// The coupon and its items are recorded cancelled together: when the items cannot be written, the
// coupon stays live with them and the cashier is told the cancellation is registered at the authority.
TEST(CancelamentoNFCe, CupomEItensGravadosJuntos) {
    CaixaNFCe c;
    c.sefaz->resposta = homologado();
    c.t.b.Sql("CREATE EXCEPTION E_PARADA 'parada'");
    c.t.b.Sql("CREATE TRIGGER T_PARADA FOR CUPOM_ITEM BEFORE UPDATE AS BEGIN EXCEPTION E_PARADA; END");
    c.t.dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
    c.tecla(Qt::Key_F4);
    ASSERT_EQ(c.sefaz->pedidos.size(), 1u);
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000008'"), 0);
    EXPECT_EQ(c.texto("select NFCE_CANCELADA from CUPOM where NUMERO = '000008'"), "N");
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 1"), 0);
    EXPECT_TRUE(viuDialogo(*c.t.dialogos, "Cancelamento da NFCe 321 registrado na SEFAZ, mas não gravado"));
    EXPECT_TRUE(c.exibiu("Erro no cancelamento da NFCe"));
    EXPECT_EQ(vezes(c.t.janelas->abertas, "Relatorio ImpCancelamento.fr3"), 0);
}

// A coupon of one item bound to its note 330 (`chave`, authorised or sent without an answer) on its recovery
// row, resumed after a stop; the note's file is returned.
std::string RetomaCupomComNota(CaixaNFCe &c, const std::string &chave, bool autorizada) {
    c.registrar({"555", "7891000100103"});
    const std::string arquivo = c.t.b.pasta() + "/" + chave + "-nfe.xml";
    std::ofstream(arquivo) << "<NFe/>";
    if (autorizada) {
        DocumentoEmitido d;
        d.sucesso = d.autorizada = true;
        d.numero = 330;
        d.caminho = arquivo;
        d.chave = chave;
        d.protocolo = "135260000000999";
        c.s().temp.GuardaDocumento(RecoveryStore::DocumentoGuardado{TipoDocumento::NFCe, d});
    } else {
        c.s().temp.GuardaNotaEnviada({330, chave, arquivo});
    }
    c.queda();
    c.abrir({true});
    return arquivo;
}

// A coupon resumed after a stop while bound to its note (authorised, or sent without an answer): F4 sends
// the note's cancellation event, as for a finished coupon. Registered, the coupon is recorded cancelled
// with its note and the number used up; refused, the coupon stays open with its note and items.
TEST(CancelamentoNFCe, CupomRetomadoComNotaSoCancelaComOEvento) {
    struct Caso {
        const char *nome;
        bool autorizada, registrado;
        bool duplicidade = false; // 573, answered cancelled (101) by the consultation when registered
    };
    const Caso casos[] = {
        {"autorizada, evento registrado", true, true},
        {"autorizada, evento recusado", true, false},
        {"sem resposta, evento registrado", false, true},
        {"sem resposta, evento recusado", false, false},
        {"autorizada, duplicidade consultada cancelada", true, true, true},
    };
    const std::string chave = "35261211222333000181650010000003301405178930";
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CaixaNFCe c;
        const std::string arquivo = RetomaCupomComNota(c, chave, caso.autorizada);
        ASSERT_TRUE(c.s().cupom.Aberto());
        auto r = std::make_unique<CancelamentoNFCeRoteiro>();
        auto *sefaz = r.get();
        c.s().cancelamento.cancelamentoNFCe = std::move(r);
        if (caso.registrado) {
            sefaz->resposta = homologado();
            if (caso.duplicidade) {
                sefaz->resposta.situacao = Situacao::EventoRecusado;
                sefaz->resposta.cStatEvento = 573;
                sefaz->resposta.xMotivo = "Rejeicao: Duplicidade de evento";
            }
        } else {
            sefaz->resposta.situacao = Situacao::EventoRecusado;
            sefaz->resposta.cStatLote = 128;
            sefaz->resposta.cStatEvento = 573;
            sefaz->resposta.nNF = "330";
            sefaz->resposta.xMotivo = "Rejeicao: Duplicidade de evento";
        }
        c.t.dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F4);

        ASSERT_EQ(sefaz->pedidos.size(), 1u);
        EXPECT_EQ(sefaz->pedidos[0].chave, chave);
        EXPECT_EQ(sefaz->pedidos[0].arquivo, arquivo);
        const std::string daNota = "select count(*) from CUPOM where CHAVE_NFCE = '" + chave + "'";
        if (caso.registrado) {
            EXPECT_FALSE(c.s().cupom.Aberto());
            EXPECT_EQ(c.n(daNota + " and CANCELADO = 1 and NFCE_CANCELADA = 'S' and NFCE_NUM = 330 and "
                                   "QTDE_ITEM = 2 and VALOR_TOTAL = 30.4"),
                      1);
            EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM i join CUPOM c on c.CODIGO = i.COD_CUPOM where "
                          "c.CHAVE_NFCE = '" +
                          chave + "' and i.CANCELADO = 1"),
                      2);
            EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
            EXPECT_EQ(c.n("select NFCE_NUMERO from PARAMETROS"), 331);
            EXPECT_NE(c.impresso().find("***** VENDA CANCELADA *****"), std::string::npos);
            EXPECT_EQ(vezes(c.t.janelas->abertas, "Relatorio ImpCancelamento.fr3"), 1);
        } else {
            EXPECT_TRUE(c.s().cupom.Aberto());
            EXPECT_EQ(c.s().cupomAberto.quantidadeItens, 2);
            EXPECT_TRUE(viuDialogo(*c.t.dialogos, "Informação do Evento\rcStat: 573\rNúmero da NFCe: 330"));
            EXPECT_EQ(c.n(daNota), 0);
            EXPECT_EQ(c.texto("select DOC_CHAVE from CUPOM_TEMP"), chave);
            EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 2);
            EXPECT_EQ(c.impresso().find("VENDA CANCELADA"), std::string::npos);
        }
    }
}

// A coupon resumed with its authorised note; the authority registers the note's cancellation (135) and
// the till cannot record it (the items' rows refused). The coupon stays open, but CONFIRMAR never
// finishes it with the cancelled note; the next F4 records the cancellation from the answer kept, without
// asking the authority again, also after a restart (the answer is kept on the recovery row), and also for
// a note sent without an answer whose file the cancellation moved away.
TEST(CancelamentoNFCe, EventoRegistradoSemGravacaoNuncaFinalizaComANota) {
    const std::string chave = "35261211222333000181650010000003301405178930";
    struct Caso {
        const char *nome;
        bool reinicio,
            pendente; // pendente: a note sent without an answer, its file gone with the cancellation
    };
    const Caso casos[] = {{"sem reinício", false, false},
                          {"com reinício", true, false},
                          {"nota sem resposta, com reinício", true, true}};
    for (const auto &caso : casos) {
        const bool reinicio = caso.reinicio;
        SCOPED_TRACE(caso.nome);
        CaixaNFCe c;
        const std::string arquivo = RetomaCupomComNota(c, chave, !caso.pendente);
        ASSERT_TRUE(c.s().cupom.Aberto());
        auto sefaz = std::make_unique<CancelamentoNFCeRoteiro>();
        sefaz->resposta = homologado();
        auto *pedidos = &sefaz->pedidos;
        c.s().cancelamento.cancelamentoNFCe = std::move(sefaz);

        c.t.b.Sql("CREATE EXCEPTION E_PARADA 'parada'");
        c.t.b.Sql("CREATE TRIGGER T_PARADA FOR CUPOM_ITEM BEFORE INSERT AS BEGIN EXCEPTION E_PARADA; END");
        c.t.dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F4);
        const std::string daNota = "select count(*) from CUPOM where CHAVE_NFCE = '" + chave + "'";
        ASSERT_EQ(pedidos->size(), 1u);
        EXPECT_TRUE(c.s().cupom.Aberto());
        EXPECT_EQ(c.n(daNota), 0);
        EXPECT_TRUE(
            viuDialogo(*c.t.dialogos, "Cancelamento da NFCe 321 registrado na SEFAZ, mas não gravado"));
        EXPECT_EQ(c.texto("select DOC_CANCELAMENTO from CUPOM_TEMP"), "135260000000456");
        c.t.b.Sql("DROP TRIGGER T_PARADA");
        // The registered cancellation took the note from the transmitted folder to the cancelled one.
        if (caso.pendente)
            std::filesystem::remove(arquivo);
        if (reinicio) {
            c.queda();
            c.abrir({true});
            ASSERT_TRUE(c.s().cupom.Aberto());
            auto outra = std::make_unique<CancelamentoNFCeRoteiro>();
            pedidos = &outra->pedidos;
            c.s().cancelamento.cancelamentoNFCe = std::move(outra);
        }

        // CONFIRMAR in cash: refused, nothing recorded.
        c.t.dialogos->vistos.clear();
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F3);
        c.tecla(Qt::Key_Return); // discount
        c.tecla(Qt::Key_Return); // form 1: DINHEIRO
        c.digita("40,00");
        c.tecla(Qt::Key_Return);
        ASSERT_EQ(c.foco(), c.pf->bt_confirmar_fechamento);
        c.tecla(Qt::Key_Return);
        EXPECT_TRUE(c.s().cupom.Aberto());
        EXPECT_EQ(c.n("select count(*) from CUPOM"), 2); // the fixture's finished coupons only
        EXPECT_TRUE(
            viuDialogo(*c.t.dialogos, "NFC-e 330 cancelada na SEFAZ: o cupom não pode ser finalizado"));

        // Out of the closing panel, F4 again: recorded from the kept answer.
        c.tecla(Qt::Key_Escape);
        ASSERT_FALSE(c.pf->isVisible());
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F4);
        EXPECT_EQ(pedidos->size(), reinicio ? 0u : 1u);
        EXPECT_FALSE(c.s().cupom.Aberto());
        EXPECT_EQ(c.n(daNota + " and CANCELADO = 1 and NFCE_CANCELADA = 'S' and NFCE_NUM = 330"), 1);
        EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM i join CUPOM c on c.CODIGO = i.COD_CUPOM where "
                      "c.CHAVE_NFCE = '" +
                      chave + "' and i.CANCELADO = 1"),
                  2);
        EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
        EXPECT_EQ(variavel(c.t.janelas->variaveis, "protocolo"), "135260000000456");
        EXPECT_EQ(vezes(c.t.janelas->abertas, "Relatorio ImpCancelamento.fr3"), 1);
    }
}

// The authority's side whose answer is decided when the event arrives (the till's rows as they stand then).
struct CancelamentoNFCeNaChegada : CancelamentoNFCe {
    std::function<RespostaCancelamentoNFCe()> responder;
    int pedidos = 0;
    RespostaCancelamentoNFCe Cancelar(const CupomNFCeCancelar &) override {
        ++pedidos;
        return responder();
    }
};

// A coupon resumed with its authorised note, F4, and the event's fate unknown to the till: the till
// stopped after the authority registered it and before anything was written (the cancelled rows and the
// kept answer both refused, then the restart), or its answer never came. The coupon stays open, and
// CONFIRMAR never finishes it with the note (also after a restart); Esc and F4 again ask the authority
// and record it cancelled. The authority's refusal takes the mark off: the note stays the sale's.
TEST(CancelamentoNFCe, CancelamentoPedidoSemRespostaNuncaFinalizaComANota) {
    const std::string chave = "35261211222333000181650010000003301405178930";
    enum class Destino { Parada, RespostaPerdida, Recusado };
    struct Caso {
        const char *nome;
        Destino destino;
    };
    const Caso casos[] = {{"parada entre o registro e a gravação", Destino::Parada},
                          {"resposta perdida", Destino::RespostaPerdida},
                          {"evento recusado", Destino::Recusado}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CaixaNFCe c;
        RetomaCupomComNota(c, chave, true);
        ASSERT_TRUE(c.s().cupom.Aberto());
        auto sefaz = std::make_unique<CancelamentoNFCeNaChegada>();
        sefaz->responder = [&] {
            switch (caso.destino) {
            case Destino::Parada:
                // Registered; nothing the till writes after this stands.
                c.t.b.Sql("CREATE EXCEPTION E_PARADA 'parada'");
                c.t.b.Sql("CREATE TRIGGER T_PARADA_ITEM FOR CUPOM_ITEM BEFORE INSERT AS BEGIN EXCEPTION "
                          "E_PARADA; END");
                c.t.b.Sql("CREATE TRIGGER T_PARADA_TEMP FOR CUPOM_TEMP BEFORE UPDATE AS BEGIN EXCEPTION "
                          "E_PARADA; END");
                return homologado();
            case Destino::RespostaPerdida: {
                RespostaCancelamentoNFCe r;
                r.erro = "Tempo esgotado";
                r.enviado = true;
                return r;
            }
            case Destino::Recusado:
                break;
            }
            RespostaCancelamentoNFCe r;
            r.situacao = Situacao::EventoRecusado;
            r.cStatLote = 128;
            r.cStatEvento = 501;
            r.xMotivo = "Rejeicao: Prazo de Cancelamento superior ao previsto na Legislacao";
            return r;
        };
        c.s().cancelamento.cancelamentoNFCe = std::move(sefaz);
        c.t.dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F4);
        ASSERT_TRUE(c.s().cupom.Aberto());
        const std::string daNota = "select count(*) from CUPOM where CHAVE_NFCE = '" + chave + "'";
        EXPECT_EQ(c.n(daNota), 0);
        if (caso.destino == Destino::Parada) {
            c.t.b.Sql("DROP TRIGGER T_PARADA_ITEM");
            c.t.b.Sql("DROP TRIGGER T_PARADA_TEMP");
            c.t.b.Sql("DROP EXCEPTION E_PARADA");
            c.queda();
            c.abrir({true});
            ASSERT_TRUE(c.s().cupom.Aberto());
        }
        if (caso.destino == Destino::Recusado) {
            EXPECT_TRUE(c.s().cancelamento.NotaDoCupomCancelada().empty());
            EXPECT_EQ(c.texto("select coalesce(DOC_CANCELAMENTO, '') from CUPOM_TEMP"), "");
            EXPECT_EQ(c.texto("select DOC_CHAVE from CUPOM_TEMP"), chave);
            continue;
        }

        // CONFIRMAR in cash: refused, nothing recorded.
        c.t.dialogos->vistos.clear();
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F3);
        c.tecla(Qt::Key_Return); // discount
        c.tecla(Qt::Key_Return); // form 1: DINHEIRO
        c.digita("40,00");
        c.tecla(Qt::Key_Return);
        ASSERT_EQ(c.foco(), c.pf->bt_confirmar_fechamento)
            << c.foco()->objectName().toStdString() << " " << c.display();
        c.tecla(Qt::Key_Return);
        EXPECT_TRUE(c.s().cupom.Aberto());
        EXPECT_EQ(c.n("select count(*) from CUPOM"), 2); // the fixture's finished coupons only
        EXPECT_TRUE(viuDialogo(*c.t.dialogos, "O cancelamento da NFC-e 330 foi pedido à SEFAZ"));

        // Out of the closing panel, F4 again: asked again, registered, recorded.
        c.tecla(Qt::Key_Escape);
        ASSERT_FALSE(c.pf->isVisible());
        auto outra = std::make_unique<CancelamentoNFCeRoteiro>();
        outra->resposta = homologado();
        auto *pedidos = &outra->pedidos;
        c.s().cancelamento.cancelamentoNFCe = std::move(outra);
        c.t.dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F4);
        EXPECT_EQ(pedidos->size(), 1u);
        EXPECT_FALSE(c.s().cupom.Aberto());
        EXPECT_EQ(c.n(daNota + " and CANCELADO = 1 and NFCE_CANCELADA = 'S' and NFCE_NUM = 330"), 1);
        EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    }
}

// A finished contingency sale not sent yet, cancelled at F4: recorded before its voucher prints (a stop
// while the voucher is on the screen leaves the sale cancelled), and the voucher printed again by the
// reprint (Ctrl+Shift+P).
TEST(CancelamentoCupom, ContingenciaGravadaAntesDoComprovante) {
    CaixaCancelamento c;
    const std::string chave = "35261211222333000181650010000003219405178934";
    gravar(c, {.numero = "000008", .offline = 1, .nfceNum = 321, .chave = chave});
    long long canceladoAoImprimir = -1;
    c.t.janelas->aoImprimir = [&](const std::string &) {
        canceladoAoImprimir = c.n("select CANCELADO from CUPOM where NUMERO = '000008'");
    };
    EXPECT_TRUE(c.s().cancelamento.Cancela_cupom_fechado(""));
    EXPECT_EQ(canceladoAoImprimir, 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
    EXPECT_TRUE(viuDialogo(*c.t.dialogos, "NFC-e em contingência cancelada no caixa."));

    c.t.janelas->variaveis.clear();
    EXPECT_TRUE(c.s().reimprime_cupom_fechado("8"));
    EXPECT_EQ(vezes(c.t.janelas->abertas, "Relatorio ImpCancelamento.fr3"), 2);
    const auto &vs = c.t.janelas->variaveis;
    EXPECT_EQ(variavel(vs, "numero"), "000008");
    EXPECT_EQ(variavel(vs, "chave"), chave);
    EXPECT_EQ(variavel(vs, "protocolo"), "Cancelamento pendente");
    EXPECT_EQ(variavel(vs, "valor"), "12,50");
}

TEST(CancelamentoNFCe, NotaAusenteDaPastaDeTransmitidasNaoEnviaNada) {
    CaixaCancelamento c;
    const std::string pasta = c.t.b.pasta() + "/NFCe/Transmitidas";
    std::filesystem::create_directories(pasta);
    c.t.b.Sql("UPDATE PARAMETROS SET NFCE_UF = 'SP', NFCE_AMBIENTE = 1, NFCE_PASTA_TRANSMITIDAS = '" + pasta +
              "', NFCE_PASTA_CANCELADAS = '" + c.t.b.pasta() + "/NFCe/Canceladas'");
    gravar(c, {.numero = "000008",
               .offline = 0,
               .nfceNum = 321,
               .protocolo = "135260000000123",
               .chave = "35261211222333000181650010000003211405178934"});
    c.t.dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
    EXPECT_FALSE(c.s().cancelamento.Cancela_cupom_fechado(""));
    EXPECT_TRUE(viuDialogo(*c.t.dialogos, "Erro ao enviar Evento\r"));
    EXPECT_TRUE(c.exibiu("Erro no cancelamento da NFCe"));
    EXPECT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 1"), 0);
    EXPECT_EQ(c.impresso().find("VENDA CANCELADA"), std::string::npos);
}

TEST(CancelamentoCupom, ComprovanteDeCancelamentoDoProgramaPreparaComAsVariaveis) {
    platform::report::Report r;
    r.loadFromFile(ZV_RESOURCES_DIR "/Report/ImpCancelamento.fr3");
    r.setVariable("numero", "321");
    r.setVariable("chave", "35261211222333000181650010000003211405178934");
    r.setVariable("protocolo", "135260000000456");
    r.setVariable("valor", "12,50");
    r.setVariable("hora", "14/12/26 10:30:05");
    ASSERT_TRUE(r.prepare());
    // Compared without blanks and line breaks: the key wraps where the paper ends.
    std::string texto = r.prepared().text().toStdString();
    std::erase_if(texto, [](char ch) { return ch == ' ' || ch == '\n'; });
    for (const char *trecho : {"Número:321", "Chave:35261211222333000181650010000003211405178934",
                               "Protocolo:135260000000456", "Valor:R$12,50", "14/12/2610:30:05"})
        EXPECT_NE(texto.find(trecho), std::string::npos) << trecho << "\n" << texto;
}

TEST(CancelamentoSAT, SoComARespostaDoEquipamento) {
    CaixaCancelamento c;
    c.s().emissao.ModoSAT = true;
    gravar(c, {.numero = "000004", .offline = 0, .chave = "AD35261211222333000181590000000001230000011.xml"});
    // A session without the SAT equipment's cancellation refuses and changes nothing.
    c.s().cancelamento.CancelarSAT = nullptr;
    EXPECT_FALSE(c.s().cancelamento.Cancela_cupom_fechado(""));
    EXPECT_TRUE(c.exibiu("Cancelamento de CF-e SAT indisponível neste caixa!"));
    EXPECT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 1"), 0);

    std::vector<std::string> pedidos;
    RespostaCancelamentoSAT resposta{false, "Erro 7007 - cupom não pode ser cancelado"};
    c.s().cancelamento.CancelarSAT = [&](const std::string &arquivo) {
        pedidos.push_back(arquivo);
        return resposta;
    };
    EXPECT_FALSE(c.s().cancelamento.Cancela_cupom_fechado(""));
    EXPECT_TRUE(viuDialogo(*c.t.dialogos, "Erro 7007 - cupom não pode ser cancelado"));
    EXPECT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 1"), 0);
    EXPECT_EQ(c.impresso().find("VENDA CANCELADA"), std::string::npos);

    resposta = {true, "7000"};
    EXPECT_TRUE(c.s().cancelamento.Cancela_cupom_fechado(""));
    EXPECT_EQ(pedidos.back(), "AD35261211222333000181590000000001230000011.xml");
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000004'"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 1"), 1);
}

// Back office and fuel database on a private MariaDB server.
class CancelamentoRetaguarda : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        servidor_ = new test::MariaDbServer;
        if (servidor_->Iniciar(erro_))
            // Only the back-office and fuel tables this cancellation writes.
            servidor_->Sql(
                "CREATE DATABASE retaguarda; CREATE DATABASE posto; "
                "CREATE USER 'teste'@'%' IDENTIFIED BY 'teste'; "
                "GRANT ALL ON retaguarda.* TO 'teste'@'%'; GRANT ALL ON posto.* TO 'teste'@'%'; "
                "CREATE TABLE retaguarda.c000074 (codigo VARCHAR(6) PRIMARY KEY, situacao INT); "
                "CREATE TABLE retaguarda.c000051 (codigo VARCHAR(6) PRIMARY KEY, situacao VARCHAR(20)); "
                "CREATE TABLE posto.abastecimentos (registro INT PRIMARY KEY, ex INT);");
    }
    static void TearDownTestSuite() {
        delete servidor_;
        servidor_ = nullptr;
    }
    static std::unique_ptr<platform::db::Conexao> conectar(const char *banco) {
        platform::db::ParametrosConexao p;
        p.dialeto = platform::db::Dialeto::MySql;
        p.servidor = "127.0.0.1";
        p.porta = servidor_->porta();
        p.banco = banco;
        p.usuario = "teste";
        p.senha = "teste";
        auto c = std::make_unique<platform::db::Conexao>(p);
        c->Abrir();
        return c;
    }
    // The same database out of reach (nothing listens on that port).
    static std::unique_ptr<platform::db::Conexao> foraDoAr(const char *banco) {
        platform::db::ParametrosConexao p;
        p.dialeto = platform::db::Dialeto::MySql;
        p.servidor = "127.0.0.1";
        p.porta = 1;
        p.banco = banco;
        return std::make_unique<platform::db::Conexao>(p);
    }
    static long long valor(platform::db::Conexao &c, const std::string &sql) {
        platform::db::Query q(c, sql);
        q.exec();
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    static inline test::MariaDbServer *servidor_ = nullptr;
    static inline std::string erro_;
};

TEST_F(CancelamentoRetaguarda, PreVendaCancelaSeuProprioCupomEAPreVendaNaRetaguarda) {
    ASSERT_TRUE(erro_.empty()) << erro_;
    CaixaCancelamento c;
    auto &m = c.t.b.modulo();
    m.Conexao_server = conectar("retaguarda");
    m.Conexao_server->Executar("DELETE FROM c000074");
    m.Conexao_server->Executar("INSERT INTO c000074 VALUES ('000012', 1), ('000013', 1)");
    auto &v = c.s().modulo();
    c.s().cupomAberto.importacao = TipoImportacao::PreVenda;
    v.VendedorPreVenda = 12;
    v.RefPreVenda = "PRE-VENDA 000012";
    c.registrar({"555", "7891000100103"});
    ASSERT_EQ(c.s().cupomAberto.numero, "000001");
    // A later coupon: "the latest" would be this one.
    gravar(c, {.numero = "000009", .data = "2030-01-01"});
    c.tecla(Qt::Key_F4);

    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000001'"), 1);
    EXPECT_EQ(c.n("select CANCELADO from CUPOM where NUMERO = '000009'"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM_TEMP"), 0);
    EXPECT_EQ(variavel(c.t.janelas->variaveis, "numero"), "000001");
    EXPECT_EQ(variavel(c.t.janelas->variaveis, "chave"), "Sem Chave");
    EXPECT_EQ(variavel(c.t.janelas->variaveis, "protocolo"), "Sem Protocolo");
    EXPECT_EQ(valor(*m.Conexao_server, "select situacao from c000074 where codigo = '000012'"), 3);
    EXPECT_EQ(valor(*m.Conexao_server, "select situacao from c000074 where codigo = '000013'"), 1);
    EXPECT_FALSE(c.s().cupomAberto.importacao);
    EXPECT_FALSE(c.s().cupom.Aberto());
}

// The program stopping where it stands, thrown from the dialog, report or authority call it stops at: no
// handler of the till's catches it, so nothing after that point runs.
struct Parada {};

// A coupon that sold pre-sale 000012 (claimed: situacao 2), resumed after a stop, cancelled with F4 and
// stopped at a point of that cancellation; the till started again. Wherever the stop came, the pre-sale
// agrees with its coupon: the coupon still open, the pre-sale claimed; the coupon recorded cancelled, the
// pre-sale cancelled (3), also when the back office was out of reach as the coupon was cancelled.
TEST_F(CancelamentoRetaguarda, ParadaNoCancelamentoDeixaAPreVendaComoOCupom) {
    ASSERT_TRUE(erro_.empty()) << erro_;
    struct Caso {
        const char *nome;
        bool nota;           // the coupon holds its authorised note, whose cancellation event is registered
        const char *parada;  // where the stop comes: "sefaz", a dialog's first words, a report; none
        bool retaguardaFora; // the back office out of reach during the cancellation
        bool cancelado;      // the coupon recorded cancelled at the stop
    };
    const Caso casos[] = {
        {"nota, parada com o evento enviado", true, "sefaz", false, false},
        {"nota, parada no aviso do evento", true, "Informação do Evento", false, true},
        {"nota, parada no comprovante", true, "Relatorio ImpCancelamento.fr3", false, true},
        {"nota, retaguarda fora", true, nullptr, true, true},
        {"sem documento, parada no comprovante", false, "Relatorio ImpCancelamento.fr3", false, true},
        {"sem documento, retaguarda fora", false, nullptr, true, true},
    };
    const std::string chave = "35261211222333000181650010000003301405178930";
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        CaixaNFCe c;
        auto &m = c.t.b.modulo();
        m.Conexao_server = conectar("retaguarda");
        // The back office as another program sees it (the till closes its own connection at times).
        const auto retaguarda = conectar("retaguarda");
        retaguarda->Executar("DELETE FROM c000074");
        retaguarda->Executar("INSERT INTO c000074 VALUES ('000012', 2), ('000013', 1)");
        const auto preVenda = [&] {
            return valor(*retaguarda, "select situacao from c000074 where codigo = '000012'");
        };
        // The stop, and a new program started on the same rows (the start's question answered Yes): it
        // knows of no document but what those rows say.
        const auto reiniciar = [&] {
            c.queda();
            auto &v = c.t.b.contexto->modulo;
            v.VendedorPreVenda = 0;
            v.RefPreVenda.clear();
            c.abrir({true});
        };
        // The coupon as the import left it, then the stop.
        c.registrar({"555", "7891000100103"});
        c.s().temp.GuardaImportacao({TipoImportacao::PreVenda, 12, "PRE-VENDA 000012", "", {}, {}, true});
        if (caso.nota) {
            const std::string arquivo = c.t.b.pasta() + "/" + chave + "-nfe.xml";
            std::ofstream(arquivo) << "<NFe/>";
            DocumentoEmitido d;
            d.sucesso = d.autorizada = true;
            d.numero = 330;
            d.caminho = arquivo;
            d.chave = chave;
            d.protocolo = "135260000000999";
            c.s().temp.GuardaDocumento(RecoveryStore::DocumentoGuardado{TipoDocumento::NFCe, d});
        }
        reiniciar();
        ASSERT_TRUE(c.s().cupom.Aberto());
        ASSERT_EQ(c.s().cupomAberto.importacao, TipoImportacao::PreVenda);
        const std::string numero = c.s().cupomAberto.numero;

        auto sefaz = std::make_unique<CancelamentoNFCeNaChegada>();
        sefaz->responder = [&] {
            if (caso.parada && caso.parada == std::string_view("sefaz"))
                throw Parada{};
            auto r = homologado();
            r.nNF = "330";
            r.chave = chave;
            return r;
        };
        c.s().cancelamento.cancelamentoNFCe = std::move(sefaz);
        const auto parar = [&](const std::string &onde) {
            if (caso.parada && onde.starts_with(caso.parada))
                throw Parada{};
        };
        c.t.dialogos->aoExibir = [&](const test::DialogosFalsos::Visto &v) { parar(v.texto); };
        c.t.janelas->aoImprimir = [&](const std::string &modelo) { parar("Relatorio " + modelo); };
        if (caso.retaguardaFora) {
            m.Conexao_server = foraDoAr("retaguarda");
        }
        c.t.dialogos->entradas = {std::string("Cliente desistiu da compra no caixa")};
        bool parou = false;
        try {
            c.s().cancelamento.CancelarCupom1Click();
        } catch (const Parada &) {
            parou = true;
        }
        EXPECT_EQ(parou, caso.parada != nullptr);
        EXPECT_EQ(c.n("select count(*) from CUPOM where NUMERO = '" + numero + "' and CANCELADO = 1"),
                  caso.cancelado ? 1 : 0);

        c.t.dialogos->aoExibir = nullptr;
        c.t.janelas->aoImprimir = nullptr;
        if (caso.retaguardaFora) {
            EXPECT_EQ(preVenda(), 2) << "out of reach: untouched";
            m.Conexao_server = conectar("retaguarda");
        }
        reiniciar();
        EXPECT_EQ(c.s().cupom.Aberto(), !caso.cancelado);
        EXPECT_EQ(preVenda(), caso.cancelado ? 3 : 2) << c.t.b.Log();
        EXPECT_EQ(valor(*retaguarda, "select situacao from c000074 where codigo = '000013'"), 1);
        EXPECT_EQ(c.n("select count(*) from PARAMETROS where RESERVA_TIPO is not null"), 0);
        EXPECT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 1"), caso.cancelado ? 1 : 0);
    }
}

// A coupon recorded cancelled and the program stopped before the cancellation's end (its voucher): the
// next start finds no coupon open. The cancelled coupon names the supervisor who authorised it, it records
// nothing more (no second, empty cancelled coupon under a new number) and the numbering goes on after the
// cancelled one.
TEST(CancelamentoCupom, ParadaDepoisDoCancelamentoGravadoNaoGravaOutroCupom) {
    CaixaCancelamento c;
    auto &v = c.s().modulo();
    // A pre-sale's coupon prints its cancellation voucher once the cancellation is recorded.
    c.s().cupomAberto.importacao = TipoImportacao::PreVenda;
    v.VendedorPreVenda = 12;
    v.RefPreVenda = "PRE-VENDA 000012";
    c.registrar({"555", "7891000100103"});
    const std::string numero = c.s().cupomAberto.numero;
    ASSERT_EQ(numero, "000001");
    c.t.janelas->aoImprimir = [](const std::string &modelo) {
        if (modelo == "ImpCancelamento.fr3")
            throw Parada{};
    };
    // What the password panel does once the supervisor's password is accepted.
    v.CodSupervisor = test::kCodigoGerente;
    EXPECT_THROW(c.s().cancelamento.CancelamentoCupomAutorizado(), Parada);
    c.t.janelas->aoImprimir = nullptr;
    ASSERT_EQ(c.n("select count(*) from CUPOM where NUMERO = '000001' and CANCELADO = 1"), 1);

    c.queda();
    v.RefPreVenda.clear();
    c.abrir({true});
    EXPECT_FALSE(c.s().cupom.Aberto());
    EXPECT_FALSE(viuDialogo(*c.t.dialogos, "Existe um cupom que não foi finalizado!"));
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 1);
    EXPECT_EQ(c.n("select COD_SUP_AUT from CUPOM"), test::kCodigoGerente);
    EXPECT_EQ(c.texto("select PDV_ABERTO from PARAMETROS"), "NAO");
    c.registrar({"7891000100103"});
    EXPECT_EQ(c.s().cupomAberto.numero, "000002");
}

// The open coupon selling a fuel delivery (claimed: ex 2) cancelled with the concentrator reachable or not:
// its claim is given back then, or by the deliveries' retries once the concentrator answers again; never
// held for good.
TEST_F(CancelamentoRetaguarda, AbastecimentoDoCupomAbertoCanceladoVoltaAoPosto) {
    ASSERT_TRUE(erro_.empty()) << erro_;
    for (const bool postoFora : {false, true}) {
        SCOPED_TRACE(postoFora ? "concentrador fora" : "concentrador no ar");
        CaixaCancelamento c;
        auto &m = c.t.b.modulo();
        const auto posto = conectar("posto");
        posto->Executar("DELETE FROM abastecimentos");
        posto->Executar("INSERT INTO abastecimentos VALUES (77, 2), (78, 2)");
        c.s().modulo().HabPosto = true;
        c.registrar({"7891000100103"});
        c.s().cupomAberto.item(1)->abastecimento = 77;
        m.conexao_posto = postoFora ? foraDoAr("posto") : conectar("posto");
        c.s().cancelamento.Cancela_cupom_aberto();
        ASSERT_EQ(c.n("select count(*) from CUPOM where CANCELADO = 1"), 1);
        EXPECT_EQ(valor(*posto, "select ex from abastecimentos where registro = 77"), postoFora ? 2 : 0);
        // Left to the retries only while its claim stands.
        EXPECT_EQ(c.n("select count(*) from POSTO_ABASTECIMENTO where REGISTRO = 77 and SITUACAO = 3"),
                  postoFora ? 1 : 0);

        m.conexao_posto = conectar("posto");
        c.s().posto.RetentaBaixasAbastecimento();
        EXPECT_EQ(valor(*posto, "select ex from abastecimentos where registro = 77"), 0);
        EXPECT_EQ(valor(*posto, "select ex from abastecimentos where registro = 78"), 2); // another's claim
        EXPECT_EQ(c.n("select count(*) from POSTO_ABASTECIMENTO where SITUACAO = 3"), 0);
    }
}

TEST_F(CancelamentoRetaguarda, AbastecimentosVoltamAPendentes) {
    ASSERT_TRUE(erro_.empty()) << erro_;
    CaixaCancelamento c;
    auto &m = c.t.b.modulo();
    m.conexao_posto = conectar("posto");
    m.conexao_posto->Executar("DELETE FROM abastecimentos");
    m.conexao_posto->Executar("INSERT INTO abastecimentos VALUES (77, 1), (78, 1)");
    c.s().modulo().HabPosto = true;
    gravar(c, {.numero = "000011", .numabast = 77});
    EXPECT_TRUE(c.s().cancelamento.Cancela_cupom_fechado(""));
    EXPECT_EQ(valor(*m.conexao_posto, "select ex from abastecimentos where registro = 77"), 0);
    EXPECT_EQ(valor(*m.conexao_posto, "select ex from abastecimentos where registro = 78"), 1);
}

} // namespace
} // namespace zv::sale
