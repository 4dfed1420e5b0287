// Sale orders of the order program (command 99): ENV{id}.xml written by the fake order program, replayed
// through the real sale session on a receipt-only till, the tickets laid out by the shipped templates and
// read back from PDF.

#include "ModuloTeste.h"

#include "orders/PedidoVenda.h"
#include "orders/RotinasModulo.h"
#include "platform/report/PdfTools.h"
#include "platform/report/Report.h"
#include "sale/ProdutosTeste.h"

#include <functional>

namespace zv::orders {
namespace {

namespace fs = std::filesystem;

// The tickets as the report layer lays them out, saved as PDF files instead of printed.
struct ImpressaoPdf : ImpressaoModulo {
    std::string pasta;
    struct Impresso {
        std::string modelo, texto;
    };
    std::vector<Impresso> impressos;
    // The program stops while the order ticket prints (nothing after it runs).
    bool pararNaSenha = false;
    struct Parada {};
    void Imprimir(const std::string &modelo, const Variaveis &variaveis, const std::string &) override {
        if (pararNaSenha && modelo.find("Senha") != std::string::npos)
            throw Parada{};
        platform::report::Report r;
        r.loadFromFile(QString::fromStdString(modelo));
        for (const auto &[nome, valor] : variaveis)
            r.setVariable(QString::fromStdString(nome), QString::fromStdString(valor));
        if (!r.prepare())
            throw EModulo("Não foi possível preparar o relatório " + modelo);
        const std::string pdf = pasta + "/ticket" + std::to_string(impressos.size() + 1) + ".pdf";
        r.exportPdf(QString::fromStdString(pdf), {});
        impressos.push_back({fs::path(modelo).filename().string(), test::PdfTexto(pdf)});
    }
};

// The header of ENV{id}.xml, by position.
struct Cabecalho {
    const char *danfe = "True", *entrega = "False", *fiscal = "False", *desconto = "0,00",
               *acrescimo = "0,00", *cliente = "-1", *nome = "SEMCPF", *frete = "0,00", *ehNome = "False";
};

std::string Bebida(const std::string &codigo, const std::string &tipo, const std::string &tamanho,
                   const std::vector<std::string> &frutas = {},
                   const std::vector<std::pair<std::string, std::string>> &extras = {}) {
    std::string x = "<bebida><batido><codigo>" + codigo + "</codigo><tipo>" + tipo +
                    "</tipo></batido><tamanho>" + tamanho + "</tamanho><Frutas>";
    for (const auto &f : frutas)
        x += "<fruta><nome>" + f + "</nome></fruta>";
    x += "</Frutas><extras>";
    for (const auto &[descricao, codigoExtra] : extras)
        x += "<extra><descricao>" + descricao + "</descricao><codigo>" + codigoExtra + "</codigo></extra>";
    return x + "</extras></bebida>";
}

std::string Env(const Cabecalho &c, const std::vector<std::pair<std::string, std::string>> &pagamentos,
                const std::string &bebidas = "") {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?><ZORVANA><cabecalho><imprimir>" +
                    std::string(c.danfe) + "</imprimir><entrega>" + c.entrega + "</entrega><fiscal>" +
                    c.fiscal + "</fiscal><desconto>" + c.desconto + "</desconto><acrescimo>" + c.acrescimo +
                    "</acrescimo><cliente>" + c.cliente + "</cliente><nome>" + c.nome + "</nome><frete>" +
                    c.frete + "</frete><ehnome>" + c.ehNome + "</ehnome></cabecalho><pagamentos>";
    for (const auto &[tipo, valor] : pagamentos)
        x += "<pagamento><tipo>" + tipo + "</tipo><valor>" + valor + "</valor></pagamento>";
    return x + "</pagamentos>" + bebidas + "</ZORVANA>";
}

// A receipt-only till in order-module mode: three payment forms (only DINHEIRO is cash), two drinks
// ("CSB001G" 15,00 and "CSB002X" 12,00), a chargeable extra "CSE010" 2,50, order number 12, 30 drinks made.
struct Pedido {
    test::ModuloTeste t;
    ImpressaoPdf *impressao = nullptr;

    Pedido() {
        auto &b = t.caixa.b;
        auto &v = b.v();
        v.ModuloAtivo = true;
        v.DescAcres = "1111";
        v.FormasDinheiro = {"DINHEIRO"};
        b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}, {"PIX", 0, 0, 2, 0}, {"VALE", 0, 0, 3, 0}};
        b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 12, MODULO_MIRVENAS_NUMBAT = 30, TEXTO_RODAPE = "
              "'Volte sempre', PASTA_XML_COMPROVANTES = '" +
              b.pasta() + "/PDV/Comprovantes'");
        v.NumPedModulo = 12;
        auto &s = *t.sessao;
        s.parametros.AtivaNFiscal = 1;
        s.parametros.NfceSat = 0;
        b.contexto->principal.InstanciaFiscal = 0;
        // The day of the fake clock (10:30:05), the till opened that morning.
        b.contexto->principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
        b.contexto->principal.DataAbertura = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
        for (const test::ProdutoTeste &p : {test::ProdutoTeste{"101", "CSB001G", "ACAI TIGELA G", "UN", 15},
                                            test::ProdutoTeste{"102", "CSB002X", "ACAI COPO X", "UN", 12},
                                            test::ProdutoTeste{"110", "CSE010", "GRANOLA", "UN", 2.5}})
            test::InserirProduto(*b.conexao, p);
        // The program folder holds the shipped ticket templates.
        const fs::path report = fs::path(platform::os::PastaDoPrograma()) / "Report";
        fs::create_directories(report);
        for (const auto &modelo : fs::directory_iterator(fs::path(ZV_RESOURCES_DIR) / "Report"))
            if (modelo.path().filename().string().starts_with("impmirvenas"))
                fs::copy_file(modelo.path(), report / modelo.path().filename(),
                              fs::copy_options::overwrite_existing);
        auto imp = std::make_unique<ImpressaoPdf>();
        imp->pasta = b.pasta();
        impressao = imp.get();
        t.modulo->impressao = std::move(imp);
    }

    sale::SaleSession &s() { return *t.sessao; }
    std::string env(const std::string &id) { return t.pasta() + "/ENV" + id + ".xml"; }
    // Writes ENV{id}.xml (unless empty) and the command, runs one tick, reads the answer.
    std::string Enviar(const std::string &id, const std::string &texto, const std::string &xml = "") {
        if (!xml.empty())
            t.Arquivo(t.pasta(), "ENV" + id + ".xml", xml);
        return t.Comando(id, "99", texto);
    }
    long long n(const std::string &sql) { return t.caixa.n(sql); }
    std::string texto(const std::string &sql) { return t.caixa.texto(sql); }
    long long vendas() { return n("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0"); }
};

const std::vector<std::pair<std::string, std::string>> kDinheiro15 = {{"1", "15,00"}};
const std::string kAcai = Bebida("CSB001", "AÇAÍ", "G");

TEST(PedidoVenda, PedidoCompletoViraVendaComTicketsEContadores) {
    Pedido p;
    Cabecalho c;
    c.desconto = "5,00";
    c.acrescimo = "2,00"; // a discount leaves the surcharge out
    c.nome = "JOANA";
    c.ehNome = "TRUE";
    const std::string bebidas =
        Bebida("CSB001", "AÇAÍ", "G", {"BANANA", "MORANGO"},
               {{"GRANOLA", "CSE010"}, {"LEITE CONDENSADO", "CSEB20"}}) + // "B" fourth: printed only
        Bebida("CSB002", "COPO", "X");
    // 15,00 + 12,00 + 2,50 - 5,00 = 24,50
    const std::string xml = Env(c, {{"1", "10,00"}, {"2", "10,00"}, {"3", "4,50"}}, bebidas);
    EXPECT_EQ(p.Enviar("40", "REALIZAR", xml), "99|REALIZADA|12") << p.t.Log();

    EXPECT_EQ(p.vendas(), 1);
    EXPECT_EQ(p.n("SELECT NUMPED FROM CUPOM"), 12);
    EXPECT_EQ(p.n("SELECT CAST(VALOR_DESCONTO * 100 AS INTEGER) FROM CUPOM"), 500);
    EXPECT_EQ(p.n("SELECT CAST(VALOR_ACRESCIMO * 100 AS INTEGER) FROM CUPOM"), 0);
    EXPECT_EQ(p.n("SELECT CAST(VALOR_TOTAL * 100 AS INTEGER) FROM CUPOM"), 2450);
    EXPECT_EQ(p.n("SELECT OFFLINE FROM CUPOM"), 2); // the receipt of a non-fiscal order
    EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM_ITEM WHERE CANCELADO = 0"), 3);
    EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM_FORMA WHERE COD_CUPOM <> 'temp'"), 3);
    EXPECT_EQ(p.n("SELECT MODULO_NUMPED FROM PARAMETROS"), 13);
    EXPECT_EQ(p.t.caixa.b.v().NumPedModulo, 13);
    EXPECT_EQ(p.n("SELECT MODULO_MIRVENAS_NUMBAT FROM PARAMETROS"), 32); // the size "X" drink counts too
    EXPECT_FALSE(p.t.Existe(p.env("40")));
    EXPECT_FALSE(p.t.Existe(p.t.pasta() + "/COMANDO40.xml"));
    EXPECT_FALSE(p.s().cupom.Aberto());

    // One drink ticket (none for size "X") and the order ticket.
    ASSERT_EQ(p.impressao->impressos.size(), 2u);
    const auto &batido = p.impressao->impressos[0];
    EXPECT_EQ(batido.modelo, "impmirvenasBatido TM-T20.fr3"); // the till's DANFC-e layout
    for (const char *esperado :
         {"Nº 12", "AÇAÍ", "Tamanho: G", "Frutas: BANANA, MORANGO,", "Extras: GRANOLA, LEITE", "JOANA"})
        EXPECT_NE(batido.texto.find(esperado), std::string::npos) << esperado << "\n" << batido.texto;
    const auto &senha = p.impressao->impressos[1];
    EXPECT_EQ(senha.modelo, "impmirvenasSenha TM-T20.fr3");
    for (const char *esperado : {"Pedido: 12", "JOANA", "AÇAÍ G", "COPO X", "Volte sempre"})
        EXPECT_NE(senha.texto.find(esperado), std::string::npos) << esperado << "\n" << senha.texto;

    // The order program asks for the coupon of order 12 again (command 12 names the order before it).
    std::vector<std::string> reimpressos;
    p.s().ImprimirReimpressao = [&](const sale::ReimpressaoDocumento &d) {
        reimpressos.push_back(d.arquivo);
    };
    EXPECT_EQ(p.t.Comando("41", "12", "11"), "12|OK|") << p.t.Log();
    ASSERT_EQ(reimpressos.size(), 1u);
    EXPECT_EQ(reimpressos[0], p.texto("SELECT CHAVE_NFCE FROM CUPOM"));
}

TEST(PedidoVenda, FalhaDeixaOCupomParaContinuaOuCancela) {
    Pedido p;
    const std::string xml = Env({}, {{"1", "30,00"}}, kAcai + Bebida("CSB999", "MISTO", "G"));
    EXPECT_EQ(p.Enviar("50", "REALIZAR", xml), "99|ERRO|Produto não encontrado : 'CSB999G'");
    EXPECT_TRUE(p.s().cupom.Aberto());
    EXPECT_EQ(p.s().cupomAberto.quantidadeItens, 1);
    EXPECT_TRUE(p.t.Existe(p.env("50")));
    EXPECT_EQ(p.vendas(), 0);

    // The product is registered meanwhile. The open coupon is order 50's: another order can neither
    // continue nor give it up, and that order's file is kept.
    test::InserirProduto(*p.t.caixa.b.conexao, {"103", "CSB999G", "MISTO G", "UN", 15});
    for (const auto &[texto, resposta] :
         {std::pair{"CONTINUA", "99|ERRO|Erro na venda : 'Cupom aberto pelo pedido 50, aguardando CONTINUA "
                                "ou CANCELA'"},
          std::pair{"CANCELA", "99|ERRO|Erro de cancelamento de cupom : 'Cupom aberto pelo pedido 50, "
                               "aguardando CONTINUA ou CANCELA'"}}) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(p.Enviar("51", texto, Env({}, kDinheiro15, kAcai)), resposta) << p.t.Log();
        ASSERT_TRUE(p.s().cupom.Aberto());
        EXPECT_EQ(p.s().cupomAberto.quantidadeItens, 1);
        EXPECT_TRUE(p.t.Existe(p.env("50")));
        EXPECT_TRUE(p.t.Existe(p.env("51")));
        EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM"), 0);
    }

    // Order 50's own CONTINUA gives its coupon up and sells the order once.
    EXPECT_EQ(p.Enviar("50", "CONTINUA"), "99|REALIZADA|12") << p.t.Log();
    EXPECT_EQ(p.vendas(), 1);
    EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1"), 1);
    EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM_ITEM WHERE CANCELADO = 0"), 2);

    // An extra that is not found stops the order the same way; "CANCELA" gives it up.
    const std::string extra = Env({}, kDinheiro15, Bebida("CSB001", "AÇAÍ", "G", {}, {{"MEL", "CSE999"}}));
    EXPECT_EQ(p.Enviar("52", "REALIZAR", extra), "99|ERRO|EXTRA não encontrado : 'CSE999'");
    EXPECT_EQ(p.s().TextoDisplay, "PRODUTO NÃO ENCONTRADO!");
    EXPECT_TRUE(p.s().cupom.Aberto());
    EXPECT_EQ(p.Enviar("52", "CANCELA"), "99|CANCELA|");
    EXPECT_FALSE(p.s().cupom.Aberto());
    EXPECT_FALSE(p.t.Existe(p.env("52")));
    EXPECT_EQ(p.vendas(), 1);
    EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1"), 2);
    EXPECT_EQ(p.n("SELECT MODULO_NUMPED FROM PARAMETROS"), 13);
}

// Two command files at once, the first failing: order 41 leaves its coupon open after its first drink; the
// next tick's order 40 is refused until 41 is continued, never added to 41's coupon. Each order is sold
// once, for its own drinks.
TEST(PedidoVenda, PedidosNaFilaNaoSeMisturamNoCupomAberto) {
    Pedido p;
    const std::string xml41 = Env({}, {{"1", "30,00"}}, kAcai + Bebida("CSB999", "MISTO", "G"));
    const std::string xml40 = Env({}, kDinheiro15, kAcai);
    p.t.Arquivo(p.t.pasta(), "ENV40.xml", xml40);
    p.t.Arquivo(p.t.pasta(), "ENV41.xml", xml41);
    p.t.Escrever("40", "99", "REALIZAR");
    p.t.Escrever("41", "99", "REALIZAR");
    p.t.Tick();
    EXPECT_EQ(p.t.Resposta("41"), "99|ERRO|Produto não encontrado : 'CSB999G'");
    p.t.Tick();
    EXPECT_EQ(p.t.Resposta("40"),
              "99|ERRO|Erro na venda : 'Cupom aberto pelo pedido 41, aguardando CONTINUA ou CANCELA'");
    ASSERT_TRUE(p.s().cupom.Aberto());
    EXPECT_EQ(p.s().cupomAberto.quantidadeItens, 1) << "41's drink only";
    EXPECT_TRUE(p.t.Existe(p.env("40")));
    EXPECT_EQ(p.vendas(), 0);

    test::InserirProduto(*p.t.caixa.b.conexao, {"103", "CSB999G", "MISTO G", "UN", 15});
    EXPECT_EQ(p.Enviar("41", "CONTINUA"), "99|REALIZADA|12") << p.t.Log();
    EXPECT_EQ(p.Enviar("40", "REALIZAR"), "99|REALIZADA|13") << p.t.Log();
    EXPECT_EQ(p.vendas(), 2);
    EXPECT_EQ(
        p.n("SELECT CAST(VALOR_TOTAL * 100 AS INTEGER) FROM CUPOM WHERE CANCELADO = 0 AND PEDIDO_MODULO = "
            "'41'"),
        3000);
    EXPECT_EQ(
        p.n("SELECT CAST(VALOR_TOTAL * 100 AS INTEGER) FROM CUPOM WHERE CANCELADO = 0 AND PEDIDO_MODULO = "
            "'40'"),
        1500);
    EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM_ITEM WHERE CANCELADO = 0"), 3);
}

// The order found again with its sale recorded (a stop while its ticket printed left ENV{id}.xml and the
// command) is answered as sold with its number, nothing sold again; the order's own coupon found open
// again (left by a stop or a failure while its drinks were in it) is replayed from scratch, never added to.
TEST(PedidoVenda, PedidoJaVendidoOuComCupomProprioNaoVendeDuasVezes) {
    Pedido p;
    const std::string xml = Env({}, kDinheiro15, kAcai);
    EXPECT_EQ(p.Enviar("70", "REALIZAR", xml), "99|REALIZADA|12") << p.t.Log();
    for (const char *texto : {"REALIZAR", "CONTINUA"}) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(p.Enviar("70", texto, xml), "99|REALIZADA|12") << p.t.Log();
        EXPECT_FALSE(p.t.Existe(p.env("70")));
        EXPECT_FALSE(p.s().cupom.Aberto());
        EXPECT_EQ(p.vendas(), 1);
        EXPECT_EQ(p.n("SELECT MODULO_NUMPED FROM PARAMETROS"), 13);
    }

    // Order 71's payment is refused once its drink is in the coupon: that coupon is 71's.
    EXPECT_EQ(p.Enviar("71", "REALIZAR", Env({}, {{"2", "20,00"}}, kAcai)),
              "99|ERRO|Erro na venda : 'Troco somente com formas em dinheiro'");
    ASSERT_TRUE(p.s().cupom.Aberto());
    EXPECT_EQ(p.Enviar("71", "REALIZAR", xml), "99|REALIZADA|13") << p.t.Log();
    EXPECT_EQ(p.vendas(), 2);
    EXPECT_EQ(
        p.n("SELECT CAST(VALOR_TOTAL * 100 AS INTEGER) FROM CUPOM WHERE CANCELADO = 0 AND PEDIDO_MODULO = "
            "'71'"),
        1500);
    EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1"), 1);
}

// An order whose sale the cashier cancelled at the till (F4) sent again is not sold again (it once was,
// with a new number): the order program is told, and gives it up with CANCELA.
TEST(PedidoVenda, PedidoComVendaCanceladaNoCaixaNaoVendeDeNovo) {
    Pedido p;
    const std::string xml = Env({}, kDinheiro15, kAcai);
    EXPECT_EQ(p.Enviar("80", "REALIZAR", xml), "99|REALIZADA|12") << p.t.Log();
    const std::string cupom = p.texto("SELECT NUMERO FROM CUPOM WHERE PEDIDO_MODULO = '80'");
    ASSERT_TRUE(p.s().cancelamento.Cancela_cupom_fechado("")) << p.t.Log();
    ASSERT_EQ(p.n("SELECT CANCELADO FROM CUPOM WHERE PEDIDO_MODULO = '80'"), 1);
    for (const char *texto : {"REALIZAR", "CONTINUA"}) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(p.Enviar("80", texto, xml), "99|ERRO|Erro na venda : 'O pedido 80 foi vendido no cupom " +
                                                  cupom +
                                                  ", que foi cancelado no caixa. Ele não é vendido "
                                                  "de novo.'")
            << p.t.Log();
        EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM"), 1);
        EXPECT_FALSE(p.s().cupom.Aberto());
        EXPECT_TRUE(p.t.Existe(p.env("80")));
    }
    EXPECT_EQ(p.Enviar("80", "CANCELA"), "99|CANCELA|");
    EXPECT_FALSE(p.t.Existe(p.env("80")));
    // Another order is sold as ever.
    EXPECT_EQ(p.Enviar("81", "REALIZAR", xml), "99|REALIZADA|13") << p.t.Log();
}

// A stop while the order ticket prints comes after the sale: the next start (its order number counted
// from 1 again, the order program not asking for the count) gives the next order the number after it, and
// each sale holds the number its order was answered with.
TEST(PedidoVenda, ParadaNaSenhaNaoRepeteONumeroDoPedido) {
    Pedido p;
    const std::string xml = Env({}, kDinheiro15, kAcai);
    p.impressao->pararNaSenha = true;
    EXPECT_THROW(p.Enviar("70", "REALIZAR", xml), ImpressaoPdf::Parada);
    p.impressao->pararNaSenha = false;
    ASSERT_EQ(p.vendas(), 1);
    p.t.caixa.b.v().NumPedModulo = 1;

    EXPECT_EQ(p.Enviar("70", "REALIZAR", xml), "99|REALIZADA|12") << p.t.Log();
    EXPECT_EQ(p.Enviar("71", "REALIZAR", xml), "99|REALIZADA|13") << p.t.Log();
    EXPECT_EQ(p.vendas(), 2);
    EXPECT_EQ(p.n("SELECT NUMPED FROM CUPOM WHERE PEDIDO_MODULO = '70'"), 12);
    EXPECT_EQ(p.n("SELECT NUMPED FROM CUPOM WHERE PEDIDO_MODULO = '71'"), 13);
    EXPECT_EQ(p.n("SELECT MODULO_NUMPED FROM PARAMETROS"), 14);
    EXPECT_EQ(p.t.caixa.b.v().NumPedModulo, 14);
}

// A note of the open coupon was sent without a final answer (it may be valid at the tax authority): the
// order program can neither drop nor replay that coupon; the till settles it.
TEST(PedidoVenda, CupomComNotaPendenteNaoECancelado) {
    Pedido p;
    const std::string xml = Env({}, {{"2", "20,00"}}, kAcai);
    EXPECT_EQ(p.Enviar("60", "REALIZAR", xml),
              "99|ERRO|Erro na venda : 'Troco somente com formas em dinheiro'");
    ASSERT_TRUE(p.s().cupom.Aberto());
    p.s().notaPendente.NFCePendente = 7;
    for (const char *texto : {"CANCELA", "CONTINUA"}) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(p.Enviar("60", texto),
                  "99|ERRO|Erro de cancelamento de cupom : 'DOCUMENTO SENDO EMITIDO!'");
        EXPECT_TRUE(p.s().cupom.Aberto());
        EXPECT_EQ(p.s().cupomAberto.quantidadeItens, 1);
        EXPECT_TRUE(p.t.Existe(p.env("60")));
        EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM"), 0);
    }
}

TEST(PedidoVenda, CasosDoPedido) {
    struct Caso {
        const char *nome;
        std::function<void(Pedido &)> preparar;
        std::function<std::string()> xml; // none: no ENV file
        const char *texto;
        const char *resposta;
        long long vendas;
        std::function<void(Pedido &)> conferir;
    };
    const auto cabecalho = [](std::function<void(Cabecalho &)> ajuste) {
        Cabecalho c;
        ajuste(c);
        return c;
    };
    const Caso casos[] = {
        {"no order file", nullptr, nullptr, "REALIZAR", "-1|OK|", 0, nullptr},
        {"another texto does nothing", nullptr, [] { return Env({}, kDinheiro15, kAcai); }, "PREPARAR",
         "<sem resposta>", 0, [](Pedido &p) { EXPECT_FALSE(p.s().cupom.Aberto()); }},
        {"root with two children pays the coupon the operator keyed",
         [](Pedido &p) {
             ASSERT_TRUE(p.s().Abre_Venda());
             ASSERT_TRUE(p.s().entrada.Localizar_Produto("CSB001G"));
             p.s().entrada.Registra_Item();
         },
         [] { return Env({}, kDinheiro15); }, "REALIZAR", "99|REALIZADA|12", 1,
         [](Pedido &p) {
             EXPECT_EQ(p.n("SELECT COUNT(*) FROM CUPOM_ITEM"), 1);
             EXPECT_EQ(p.n("SELECT MODULO_MIRVENAS_NUMBAT FROM PARAMETROS"), 30);
         }},
        {"root with two children and no coupon", nullptr, [] { return Env({}, kDinheiro15); }, "REALIZAR",
         "99|ERRO|Erro na venda : 'CUPOM ESTÁ ZERADO!'", 0, nullptr},
        {"delivery: the freight comes out of the change", nullptr,
         [&] {
             return Env(cabecalho([](Cabecalho &c) {
                            c.entrega = "true";
                            c.frete = "7,00";
                        }),
                        {{"1", "25,00"}}, Bebida("CSB001", "AÇAÍ", "G", {}, {{"GRANOLA", "CSE010"}}));
         },
         "REALIZAR", "99|REALIZADA|12", 1,
         [](Pedido &p) {
             // 25,00 - 17,50 = 7,50 change, less 7,00 of freight.
             EXPECT_EQ(p.n("SELECT CAST(VALOR_TROCO * 100 AS INTEGER) FROM CUPOM"), 50);
             ASSERT_EQ(p.impressao->impressos.size(), 2u);
             EXPECT_NE(p.impressao->impressos[0].texto.find("Extras: É Delivery, GRANOLA,"),
                       std::string::npos)
                 << p.impressao->impressos[0].texto;
             EXPECT_FALSE(p.t.caixa.b.v().ModuloEntrega);
         }},
        {"customer -1 and SEMCPF set no consumer",
         [](Pedido &p) { p.t.caixa.b.v().ClienteSelCodigo = "antes"; },
         [] { return Env({}, kDinheiro15, kAcai); }, "REALIZAR", "99|REALIZADA|12", 1,
         [](Pedido &p) {
             EXPECT_EQ(p.texto("SELECT NOME FROM CUPOM_CONSUMIDOR"), "CONSUMIDOR FINAL");
             EXPECT_EQ(p.texto("SELECT COALESCE(CPF, '') FROM CUPOM_CONSUMIDOR"), "");
             EXPECT_EQ(p.t.caixa.b.v().ClienteSelCodigo, "antes");
         }},
        {"a registered customer",
         [](Pedido &p) {
             p.t.caixa.b.Sql("INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES (3550308, "
                             "'SAO PAULO', 'SP')");
             p.t.caixa.b.Sql("INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, BAIRRO, CIDADE, UF, END_NUM) "
                             "VALUES (12, 'ANA SILVA', '52998224725', 'RUA A', 'CENTRO', 'SAO PAULO', 'SP', "
                             "'10')");
         },
         [&] { return Env(cabecalho([](Cabecalho &c) { c.cliente = "12"; }), kDinheiro15, kAcai); },
         "REALIZAR", "99|REALIZADA|12", 1,
         [](Pedido &p) {
             EXPECT_EQ(p.n("SELECT COD_CLIENTE FROM CUPOM"), 12);
             EXPECT_EQ(p.texto("SELECT NOME || '|' || CPF || '|' || CIDADE FROM CUPOM_CONSUMIDOR"),
                       "ANA SILVA|52998224725|SAO PAULO");
             const auto &v = p.t.caixa.b.v();
             EXPECT_EQ(v.ClienteSelCodigo, "12");
             EXPECT_EQ(v.ClienteSelEndereco, "RUA A  CENTRO");
         }},
        {"a CPF for the final consumer", nullptr,
         [&] { return Env(cabecalho([](Cabecalho &c) { c.nome = "52998224725"; }), kDinheiro15, kAcai); },
         "REALIZAR", "99|REALIZADA|12", 1,
         [](Pedido &p) {
             EXPECT_EQ(p.texto("SELECT NOME || '|' || CPF FROM CUPOM_CONSUMIDOR"),
                       "Consumidor Final|52998224725");
         }},
        {"surcharge without a discount", nullptr,
         [&] {
             return Env(cabecalho([](Cabecalho &c) { c.acrescimo = "2,00"; }), {{"1", "17,00"}}, kAcai);
         },
         "REALIZAR", "99|REALIZADA|12", 1,
         [](Pedido &p) {
             EXPECT_EQ(p.n("SELECT CAST(VALOR_ACRESCIMO * 100 AS INTEGER) FROM CUPOM"), 200);
             EXPECT_EQ(p.n("SELECT CAST(VALOR_TOTAL * 100 AS INTEGER) FROM CUPOM"), 1700);
         }},
        {"four payments are refused before anything", nullptr,
         [] {
             return Env({}, {{"1", "5,00"}, {"2", "5,00"}, {"3", "3,00"}, {"1", "2,00"}}, kAcai);
         },
         "REALIZAR", "99|ERRO|Erro na venda : 'Pedido com 4 formas de pagamento, o caixa aceita até 3'", 0,
         [](Pedido &p) {
             EXPECT_FALSE(p.s().cupom.Aberto());
             EXPECT_TRUE(p.t.Existe(p.env("7")));
         }},
        {"a payment form the till does not have", nullptr,
         [] {
             return Env({}, {{"9", "15,00"}}, kAcai);
         },
         "REALIZAR", "99|ERRO|Erro na venda : 'Forma de pagamento 9 não encontrada'", 0, nullptr},
        {"a malformed decimal", nullptr,
         [] {
             return Env({}, {{"1", "15.00"}}, kAcai);
         },
         "REALIZAR", "99|ERRO|'15.00' não é um valor numérico válido", 0,
         [](Pedido &p) { EXPECT_FALSE(p.s().cupom.Aberto()); }},
        {"booleans in any case or as numbers", nullptr,
         [&] {
             return Env(cabecalho([](Cabecalho &c) {
                            c.danfe = "fAlSe";
                            c.entrega = "0";
                            c.ehNome = "1";
                            c.nome = "JOANA";
                        }),
                        kDinheiro15, kAcai);
         },
         "REALIZAR", "99|REALIZADA|12", 1,
         [](Pedido &p) { EXPECT_NE(p.impressao->impressos[0].texto.find("JOANA"), std::string::npos); }},
        {"a boolean of another form", nullptr,
         [&] { return Env(cabecalho([](Cabecalho &c) { c.fiscal = "talvez"; }), kDinheiro15, kAcai); },
         "REALIZAR", "99|ERRO|'talvez' não é um valor booleano válido", 0, nullptr},
        // The display line then reads "Troco somente ...": a refusal is never taken for a sale.
        {"a refused confirmation is no sale", nullptr,
         [] {
             return Env({}, {{"2", "20,00"}}, kAcai);
         },
         "REALIZAR", "99|ERRO|Erro na venda : 'Troco somente com formas em dinheiro'", 0,
         [](Pedido &p) {
             EXPECT_TRUE(p.s().cupom.Aberto());
             EXPECT_TRUE(p.t.Existe(p.env("7")));
             EXPECT_EQ(p.n("SELECT MODULO_NUMPED FROM PARAMETROS"), 12);
             EXPECT_EQ(p.n("SELECT MODULO_MIRVENAS_NUMBAT FROM PARAMETROS"), 30);
         }},
        // The till issues notes of its own; a receipt-only order and its printing stay with that order.
        {"the till's own kind comes back",
         [](Pedido &p) {
             p.t.caixa.b.contexto->principal.InstanciaFiscal = 1;
             p.s().emissao.ImprimirDocumento = true;
         },
         [&] { return Env(cabecalho([](Cabecalho &c) { c.danfe = "False"; }), kDinheiro15, kAcai); },
         "REALIZAR", "99|REALIZADA|12", 1,
         [](Pedido &p) {
             EXPECT_EQ(p.n("SELECT OFFLINE FROM CUPOM"), 2);
             EXPECT_EQ(p.t.caixa.b.contexto->principal.InstanciaFiscal, 1);
             EXPECT_TRUE(p.s().emissao.ImprimirDocumento);
         }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Pedido p;
        if (c.preparar)
            c.preparar(p);
        EXPECT_EQ(p.Enviar("7", c.texto, c.xml ? c.xml() : std::string()), c.resposta) << p.t.Log();
        EXPECT_EQ(p.vendas(), c.vendas);
        EXPECT_FALSE(p.t.Existe(p.t.pasta() + "/COMANDO7.xml"));
        if (c.conferir)
            c.conferir(p);
    }
}

TEST(PedidoVenda, LeituraDoPedido) {
    EXPECT_TRUE(ExtraCobrado("CSE010"));
    EXPECT_TRUE(ExtraCobrado("CSB"));
    EXPECT_TRUE(ExtraCobrado("CSEb1"));
    EXPECT_FALSE(ExtraCobrado("CSEB20"));
    EXPECT_FALSE(ExtraCobrado("ÇÃOB"));
    struct Caso {
        const char *texto;
        bool valor;
    };
    for (const Caso c : {Caso{"True", true},
                         {" TRUE ", true},
                         {"false", false},
                         {"1", true},
                         {"0", false},
                         {"-2", true},
                         {"0,0", false}})
        EXPECT_EQ(LerBooleano(c.texto), c.valor) << c.texto;
    EXPECT_THROW(LerBooleano(""), EModulo);
    EXPECT_THROW(LerBooleano("sim"), EModulo);
}

} // namespace
} // namespace zv::orders
