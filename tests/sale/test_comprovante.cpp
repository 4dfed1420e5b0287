/*
 * Exercises receipts from the smallest step up: the outbox copy with its companion, the unsigned
 * document in the receipts folder, the note assembled from a coupon, and a confirmed sale that
 * goes through them all. In the sale tests, item lines go into a SaleSession, Confirmado joins
 * them with payments and change into a Cupom, and MontaNFCe or EmissorComprovante builds the
 * document from it. The outbox folder has to exist before a copy is made, since copying does not
 * create it.
 */
#include "FakesVenda.h"
#include "NFCeTeste.h"
#include "tests/sale/ImpressoraOk.h"

#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "sale/Comprovante.h"
#include "sale/EmissorComprovante.h"
#include "sale/NFCeDaVenda.h"
#include "sale/PagamentosVenda.h"
#include "sale/PortaEmissaoVenda.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zv;
using namespace zv::sale;
using base::Currency;
using zv::test::CupomNFCe;
using zv::test::ScopedEnv;
using zv::test::TempDir;

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the CR LF pairs that the companion's text is compared with. A file that cannot
// be opened reads as an empty string, not as an error.
std::string Ler(const std::string &caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete when the call returns. Existing content is replaced.
void Gravar(const std::string &caminho, const std::string &conteudo) {
    std::ofstream(caminho, std::ios::binary) << conteudo;
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list. A missing
// folder makes the iterator throw; check with fs::exists instead when the folder may be gone.
std::vector<std::string> Arquivos(const std::string &pasta) {
    std::vector<std::string> r;
    for (const auto &e : fs::directory_iterator(pasta))
        r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

// A data root with its program folder and outbox.
struct Raiz {
    // Declaration order matters here: the variable needs the folder's path, and snd asks for the
    // program folder only once ZORVANA_HOME is set. Destruction runs backwards, so the folder goes
    // last.
    TempDir dir;
    ScopedEnv env{"ZORVANA_HOME", dir.path()};
    std::string snd = platform::os::PastaDoPrograma() + "snd/";
    Raiz() { fs::create_directories(snd); }
};

// Records what the receipt code shows and logs. The callbacks hold a pointer to this object, so it
// must outlive the ComprovanteHost it hands out; assigning {} empties the three lists and leaves
// the callbacks valid.
struct Host {
    std::vector<std::string> display, log, mensagens;
    ComprovanteHost host() {
        return {[this](const std::string &t) { display.push_back(t); },
                [this](const std::string &t) { log.push_back(t); },
                [this](const std::string &t) { mensagens.push_back(t); }};
    }
};

} // namespace

TEST(GravaCupomAdc, CopiaEArquivoCompanheiro) {
    struct Caso {
        const char *arquivo;
        bool cancelamento;
        const char *codcli;
        const char *copia;
    };
    // The cases cover a plain copy, which keeps its name, a cancellation, whose copy gains the
    // suffix .cancxml, and a customer code with characters that XML reserves.
    const Caso casos[] = {
        {"CP000123.xml", false, "000001", "CP000123.xml"},
        {"35261211222333000181650010000001231000001234-nfe.xml", true, "000042",
         "35261211222333000181650010000001231000001234-nfe.xml.cancxml"},
        {"CP000124.xml", false, "A&B<1>", "CP000124.xml"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.arquivo);
        // A new root for each case lets the listing below demand exactly two files, the copy and
        // its companion.
        Raiz r;
        const std::string origem = r.dir / c.arquivo;
        Gravar(origem, "<NFe>conteudo</NFe>");
        EXPECT_EQ(GravaCupomAdc(origem, c.cancelamento, c.codcli), r.snd + c.copia);
        EXPECT_EQ(Ler(r.snd + c.copia), "<NFe>conteudo</NFe>");
        EXPECT_EQ(Ler(r.snd + c.copia + ".xml_adc"), ConteudoCupomAdc(c.codcli));
        EXPECT_EQ(Arquivos(r.snd), (std::vector<std::string>{c.copia, std::string(c.copia) + ".xml_adc"}));
    }
    EXPECT_EQ(ConteudoCupomAdc("000001"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<CUPOMADC>\r\n  <codcli>000001</codcli>\r\n"
              "</CUPOMADC>\r\n");
    // Spelled out by hand because the loop compares the companion with ConteudoCupomAdc itself and
    // would not notice a missing escape.
    EXPECT_NE(ConteudoCupomAdc("A&B<1>").find("<codcli>A&amp;B&lt;1&gt;</codcli>"), std::string::npos);
}

TEST(GravaCupomAdc, SubstituiCopiaExistente) {
    Raiz r;
    const std::string origem = r.dir / "CP000123.xml";
    Gravar(r.snd + "CP000123.xml", "antigo");
    Gravar(origem, "novo");
    GravaCupomAdc(origem, false, "000001");
    EXPECT_EQ(Ler(r.snd + "CP000123.xml"), "novo");
}

// A copy that cannot be made is an error, and no companion announces it.
TEST(GravaCupomAdc, FalhaNaCopiaNaoDeixaCompanheiro) {
    Raiz r;
    EXPECT_THROW(GravaCupomAdc(r.dir / "nao-existe.xml", false, "000001"), EComprovante);
    EXPECT_TRUE(Arquivos(r.snd).empty());

    const std::string origem = r.dir / "CP000001.xml";
    Gravar(origem, "x");
    // The source is there this time and the outbox is not. The copy has to fail without bringing
    // the folder back.
    fs::remove_all(r.snd);
    EXPECT_THROW(GravaCupomAdc(origem, false, "000001"), EComprovante);
    EXPECT_FALSE(fs::exists(r.snd));
}

TEST(GeraComprovante, DocumentoNaPastaCriadaEComCopiaNaSaida) {
    Raiz r;
    CupomNFCe cupom;
    cupom.Item("1", 2, 5.5);
    cupom.Pagamento("DINHEIRO", 20);
    // Two units at 5.50 make 11.00, so 20 in cash leaves 9 of change.
    cupom.e.Troco = 9;
    ComprovanteEntrada c;
    c.COO = "000123";
    // Written with backslashes on purpose: the result must come back with forward slashes, and the
    // three folder levels do not exist yet.
    c.PastaComprovantes = r.dir.path() + "\\Comprovantes\\2026\\Dezembro";
    c.WebAtivo = true;
    c.DestCodigo = "000001";
    Host h;
    nfe::TNFe nota;
    const ComprovanteResultado res = GeraComprovante(cupom.e, c, nota, h.host());
    ASSERT_TRUE(res.Ok) << res.Erro;
    const std::string arquivo = r.dir.path() + "/Comprovantes/2026/Dezembro/CP000123.xml";
    EXPECT_EQ(res.Arquivo, arquivo);
    EXPECT_EQ(res.NumeroNFCe, 123);
    const std::string xml = Ler(arquivo);
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns="))
        << xml.substr(0, 80);
    EXPECT_NE(xml.find("<nNF>123</nNF>"), std::string::npos);
    EXPECT_NE(xml.find("<tpEmis>1</tpEmis>"), std::string::npos);
    EXPECT_NE(xml.find("<xJust>Impressao de Comprovante de Venda</xJust>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<vNF>11.00</vNF>"), std::string::npos);
    // The receipt is never signed, so no signature element may appear, although the rest has the
    // form of an NFC-e.
    EXPECT_EQ(xml.find("Signature"), std::string::npos);
    EXPECT_EQ(Arquivos(r.snd), (std::vector<std::string>{"CP000123.xml", "CP000123.xml.xml_adc"}));
    EXPECT_EQ(Ler(r.snd + "CP000123.xml"), xml);
    EXPECT_EQ(h.display, (std::vector<std::string>{"          AGUARDE...  GERANDO COMPROVANTE",
                                                   "          AGUARDE... SALVANDO COMPROVANTE..."}));
    EXPECT_TRUE(h.log.empty());

    // Without the web module nothing goes to the outbox.
    CupomNFCe outro;
    outro.Item("1", 1, 1);
    c.COO = "000124";
    c.WebAtivo = false;
    nfe::TNFe nota2;
    EXPECT_TRUE(GeraComprovante(outro.e, c, nota2, h.host()).Ok);
    EXPECT_TRUE(fs::exists(r.dir.path() + "/Comprovantes/2026/Dezembro/CP000124.xml"));
    EXPECT_FALSE(fs::exists(r.snd + "CP000124.xml"));
}

// The four blocks share the root and the settings in c, and each builds on what the one before
// left, so their order counts. Only the recorded messages are cleared between them.
TEST(GeraComprovante, Falhas) {
    Raiz r;
    Host h;
    ComprovanteEntrada c;
    c.COO = "000007";
    c.PastaComprovantes = r.dir / "cp";
    c.WebAtivo = true;

    {
        SCOPED_TRACE("the build fails: its own log line, nothing written");
        CupomNFCe cupom;
        // Code 99 is not among the products this coupon knows, so the build stops before there is
        // anything to write.
        cupom.Item("99", 1, 1);
        nfe::TNFe nota;
        EXPECT_FALSE(GeraComprovante(cupom.e, c, nota, h.host()).Ok);
        ASSERT_EQ(h.log.size(), 1u);
        EXPECT_TRUE(h.log[0].starts_with("Erro na geração da NFCE\rErro: Produto 99")) << h.log[0];
        EXPECT_FALSE(fs::exists(r.dir / "cp/CP000007.xml"));
    }
    {
        SCOPED_TRACE("the outbox copy fails after the document was written: a failure, shown");
        h = {};
        // The outbox stays removed for the rest of the test; the next block relies on that to fail
        // in the same way.
        fs::remove_all(r.snd);
        CupomNFCe cupom;
        cupom.Item("1", 1, 1);
        nfe::TNFe nota;
        const ComprovanteResultado res = GeraComprovante(cupom.e, c, nota, h.host());
        EXPECT_FALSE(res.Ok);
        // The document is written before the copy is tried and is not taken back when the copy
        // fails, so a result that is not Ok can still leave a file in the receipts folder.
        EXPECT_TRUE(fs::exists(r.dir / "cp/CP000007.xml"));
        ASSERT_EQ(h.log.size(), 1u);
        EXPECT_NE(h.log[0].find("snd"), std::string::npos) << h.log[0];
        EXPECT_EQ(h.mensagens, h.log);
    }
    {
        SCOPED_TRACE("order-module mode: logged, not shown");
        h = {};
        c.ModuloAtivo = true;
        CupomNFCe cupom;
        cupom.Item("1", 1, 1);
        nfe::TNFe nota;
        EXPECT_FALSE(GeraComprovante(cupom.e, c, nota, h.host()).Ok);
        EXPECT_EQ(h.log.size(), 1u);
        EXPECT_TRUE(h.mensagens.empty());
    }
    {
        SCOPED_TRACE("no receipts folder configured");
        h = {};
        // Switched back off because this mode is what kept the message from the screen in the
        // block before.
        c.ModuloAtivo = false;
        c.PastaComprovantes = "";
        CupomNFCe cupom;
        cupom.Item("1", 1, 1);
        nfe::TNFe nota;
        EXPECT_FALSE(GeraComprovante(cupom.e, c, nota, h.host()).Ok);
        EXPECT_EQ(h.mensagens.size(), 1u);
    }
}

namespace {

// A till with its issuer, products, tax rows and the open coupon's payment rows.
struct VendaNFCe : zv::test::SessaoTeste {
    std::unique_ptr<SaleSession> s;
    std::string numero = "000001"; // the number the coupon was opened with

    VendaNFCe() {
        // UPDATE OR INSERT, so that an issuer row already present is changed instead of clashing
        // on its key.
        b.Sql("UPDATE OR INSERT INTO EMITENTE (CODIGO, COD_EMP, UF, COD_MUNICIPIO_IBGE, ENDERECO, "
              "ENDERECO_NUMERO, "
              "BAIRRO, CIDADE, CRT, PIS, COFINS, CSTPIS, CSTCOFINS) VALUES ('000001', 1, 'SP', '3550308', "
              "'AVENIDA PAULISTA', '1000', 'BELA VISTA', 'SAO PAULO', '3', 0.65, 3, 1, 1)");
        // The two products differ where the tests look: 101 has a full barcode and a tax row for
        // its NCM, while 102 has the short barcode 789, CST 040 and no tax row.
        for (const char *sql :
             {"INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, NCM, CST, ALIQNACIONAL, CSOSN, CFOP, UNIDADE, "
              "FCP_PERCENT, SEM_GTIN, IAT, IPPT, SITUACAO, PRED_BC) VALUES ('101', 'ARROZ', '7891000315507', "
              "'10063021', '000', 18, '102', '5102', 'UN', 0, 0, 'A', 'T', 1, 0)",
              "INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, NCM, CST, ALIQNACIONAL, CSOSN, CFOP, UNIDADE, "
              "FCP_PERCENT, SEM_GTIN, IAT, IPPT, SITUACAO, PRED_BC) VALUES ('102', 'FEIJAO', '789', "
              "'07133319', '040', 12, '102', '5102', 'KG', 0, 0, 'A', 'T', 1, 0)",
              "INSERT INTO IBPT_ALIQUOTAS (NCM, ALIQNAC, ALIQESTADUAL, ALIQMUNICIPAL) VALUES "
              "('10063021', 4.2, 18, 0)"})
            b.Sql(sql);
        b.v().EmitenteCNPJ = "11222333000181";
        b.v().EmitenteIE = "110042490114";
        b.v().EmitenteNome = "MERCADO TESTE LTDA";
        b.v().FormasDinheiro = {"DINHEIRO"};
        // The session comes last, when the rows and the issuer's settings are already in place.
        s = NovaSessao();
    }
    // The coupon's note as the sale builds it, under the settings the confirmation reads.
    bool Monta(const std::string &numero, nfe::TNFe &nota, NFCeMontagem &m, const Cupom &cupom) {
        const NFCeEntrada e = EntradaNFCe(cupom, AjustesDaVenda(s->contexto(), s->emissao), s->conexao());
        return MontaNFCe(numero, e, nota, m, [this](const std::string &t) { b.contexto->logs.Log(t); });
    }
    // An item line as item registration leaves it (per-unit discount or surcharge of the entry).
    void Item(int n, const char *codigo, double qtde, double preco, double total, double descUnit = 0,
              const char *cst = "000") {
        ItemCupom i;
        i.numero = n;
        i.codigo = codigo;
        i.descricao = std::string("PRODUTO ") + codigo;
        i.quantidade = qtde;
        i.unitario = base::Currency::FromDouble(preco);
        i.desconto = base::Currency::FromDouble(descUnit);
        i.total = base::Currency::FromDouble(total);
        i.cst = cst;
        s->LancaItem(i, "");
        if (descUnit > 0)
            s->grid.AdicionarTexto("Desconto em R$", kLinhaDesconto);
        s->cupomAberto.total += zv::base::Currency::FromDouble(total);
    }
    // The coupon as CONFIRMAR takes it: 50.00 in cash unless other payments are given, the panel's
    // amount to pay and change.
    Cupom Confirmado(double totalPagar, double troco, std::array<PagamentoVenda, 3> pagamentos = {}) {
        ValoresFechamento valores;
        valores.pagamentos = pagamentos;
        if (pagamentos[0].forma.empty() && pagamentos[1].forma.empty() && pagamentos[2].forma.empty())
            valores.pagamentos[0] = {"DINHEIRO", 50, 1};
        valores.totalPagar = Currency::FromDouble(totalPagar);
        valores.troco = Currency::FromDouble(troco);
        s->cupomAberto.numero = numero;
        return CupomDaSessao(s->cupomAberto, valores);
    }
    // Desconto_Item on an item: the amount replaces the item's discount, a discount row with its number.
    void DescontoItem(int n, double valor) {
        s->cupomAberto.item(n)->desconto = base::Currency::FromDouble(valor);
        s->cupomAberto.item(n)->descontoDoItem = true;
        s->grid.AdicionarItem(n, PapelLinha::Desconto, "");
        s->cupomAberto.total -= zv::base::Currency::FromDouble(valor);
        s->cupomAberto.desconto = zv::base::Currency::FromDouble(valor);
    }
};

} // namespace

// A price lowered at item entry, an item discount and a coupon discount: the note's total is what the
// customer pays, with or without the panel's amount.
TEST(NFCeDaVenda, TotalDaNotaEhOValorPago) {
    VendaNFCe v;
    v.Item(1, "101", 3, 10.00, 24.00, 2.00); // 3 x 10.00 sold at 8.00
    v.Item(2, "102", 1.5, 4.00, 6.00, 0, "040");
    v.Item(3, "101", 1, 5.00, 5.00);
    v.DescontoItem(3, 1.00);
    ASSERT_DOUBLE_EQ(v.s->cupomAberto.total.ToDouble(), 34.00);

    // A panel amount of 0 means none was given; the total must then come from the items alone and
    // still be 34.00.
    for (const double totalPagar : {34.00, 0.0}) {
        SCOPED_TRACE(totalPagar);
        nfe::TNFe nota;
        NFCeMontagem m;
        ASSERT_TRUE(v.Monta("5", nota, m, v.Confirmado(totalPagar, 16))) << v.b.Log();
        // Products at full price are 30 + 6 + 5 = 41. Discounts are 3 x 2.00 on the first line and
        // 1.00 on the third, 7 in all, which leaves 34.
        EXPECT_EQ(nota.Total.ICMSTot.vProd, Currency(41));
        EXPECT_EQ(nota.Total.ICMSTot.vDesc, Currency(7));
        EXPECT_EQ(nota.Total.ICMSTot.vNF, Currency(34));
        ASSERT_EQ(nota.Det.Count(), 3u);
        EXPECT_EQ(nota.Det[0].Prod.vDesc, Currency(6));
        EXPECT_EQ(nota.Det[1].Prod.vDesc, Currency());
        EXPECT_EQ(nota.Det[2].Prod.vDesc, Currency(1));
        EXPECT_EQ(nota.Det[0].Prod.cEAN, "7891000315507");
        // The barcode 789 is too short to be a GTIN, so the note declares that there is none.
        EXPECT_EQ(nota.Det[1].Prod.cEAN, "SEM GTIN");
        EXPECT_EQ(nota.Det[1].Imposto.ICMS.CST, base::cst40);
        EXPECT_EQ(nota.Emit.EnderEmit.xMun, "SAO PAULO");
        EXPECT_EQ(nota.Emit.CNPJCPF, "11222333000181");
        ASSERT_EQ(nota.pag.Count(), 1u);
        EXPECT_EQ(nota.pag[0].vPag, Currency(50));
        EXPECT_EQ(nota.pag.vTroco, Currency(16));
        // Only product 101 has a tax row, so the base is its two lines at full price, 30 + 5 = 35,
        // before any discount.
        EXPECT_DOUBLE_EQ(m.TributosFederais, 4.2 * 35 / 100);
    }

    // A coupon discount typed in the panel on top: the difference to the amount to pay.
    nfe::TNFe nota;
    NFCeMontagem m;
    // The items come to 34 and the customer pays 30, so 4 more is spread as discount: 7 + 4 = 11.
    // The change is 50 - 30 = 20.
    ASSERT_TRUE(v.Monta("6", nota, m, v.Confirmado(30.00, 20)));
    EXPECT_EQ(nota.Total.ICMSTot.vDesc, Currency(11));
    EXPECT_EQ(nota.Total.ICMSTot.vNF, Currency(30));
}

// A price of three decimals at a till of two: the note carries the price as sold and the line's value as the
// sale priced it, so the discount the customer reads is the one given (0.13, not 0.13 and the rounding).
TEST(NFCeDaVenda, PrecoDeTresCasasNoCaixaDeDuas) {
    VendaNFCe v;
    v.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0");
    v.Item(1, "101", 3, 4.995, 14.98); // 14.985, rounded to the even cent
    v.DescontoItem(1, 0.13);
    nfe::TNFe nota;
    NFCeMontagem m;
    // 14.98 - 0.13 = 14.85, and 50.00 in cash leaves 35.15. Had the line been rounded up to 14.99,
    // the discount would have to read 0.14 to reach the same total.
    ASSERT_TRUE(v.Monta("7", nota, m, v.Confirmado(14.85, 35.15))) << v.b.Log();
    ASSERT_EQ(nota.Det.Count(), 1u);
    const nfe::TProd &p = nota.Det[0].Prod;
    EXPECT_DOUBLE_EQ(p.vUnCom, 4.995);
    EXPECT_EQ(p.vProd, Currency::FromDouble(14.98));
    EXPECT_EQ(p.vDesc, Currency::FromDouble(0.13));
    EXPECT_EQ(nota.Total.ICMSTot.vNF, Currency::FromDouble(14.85));
    const std::string xml = XmlNFCeNaoAssinado(nota);
    // The unit price goes out with ten decimals and the line value with two, so the third decimal
    // of the price survives in the document.
    EXPECT_NE(xml.find("<vUnCom>4.9950000000</vUnCom><vProd>14.98</vProd>"), std::string::npos) << xml;
}

// The note lists the coupon's payments in the panel's order, unused slots left out, each form cut to its
// column and each amount to cents.
TEST(NFCeDaVenda, PagamentosDoCupom) {
    VendaNFCe v;
    const std::string longa = "CARTAO DE CREDITO COM NOME MUITO COMPRIDO";
    v.b.v().FormasCartaoCredito = {longa.substr(0, 30)}; // the form's column keeps 30 characters
    v.Item(1, "101", 1, 60.00, 60.00);
    nfe::TNFe nota;
    NFCeMontagem m;
    // The payment carries the full name while the settings list only its first 30 characters, so
    // it counts as a credit card only if it is cut before the lookup. The empty middle slot must
    // vanish: two payments, 20.00 and 40.00.
    ASSERT_TRUE(v.Monta(
        "8", nota, m,
        v.Confirmado(60, 0.004, {{{"DINHEIRO", Currency::FromDouble(20.004), 1}, {}, {longa, 40, 3}}})))
        << v.b.Log();
    ASSERT_EQ(nota.pag.Count(), 2u);
    EXPECT_EQ(nota.pag[0].vPag, Currency(20));
    EXPECT_EQ(nota.pag[0].tPag, base::fpDinheiro);
    EXPECT_EQ(nota.pag[1].vPag, Currency(40));
    EXPECT_EQ(nota.pag[1].tPag, base::fpCartaoCredito);
    EXPECT_EQ(nota.Total.ICMSTot.vNF, Currency(60));
}

// Payments and change whose sums drift in binary floating point reach the note to the cent: each vPag is
// what the panel took, vTroco the change, and the payments less the change are the note's total.
TEST(NFCeDaVenda, PagamentosETrocoAoCentavo) {
    struct Case {
        const char *nome;
        double total;
        std::array<double, 3> pagos;
        double troco;
    };
    // In each row the payments less the change give the total: 0.33 - 0.03 = 0.30, 100.00 - 0.01 =
    // 99.99, 4.40 - 0.05 = 4.35. As doubles, 0.10 + 0.20 is already slightly more than 0.30.
    const Case cases[] = {
        {"0,10 + 0,20", 0.30, {0.10, 0.20, 0}, 0},
        {"three payments, cents of change", 0.30, {0.10, 0.20, 0.03}, 0.03},
        {"a total in three", 99.99, {33.33, 33.33, 33.34}, 0.01},
        {"4,35 and change", 4.35, {4.40, 0, 0}, 0.05},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        VendaNFCe v;
        v.Item(1, "101", 1, c.total, c.total);
        const char *formas[] = {"DINHEIRO", "CHEQUE", "DINHEIRO"};
        std::array<PagamentoVenda, 3> pagamentos;
        Currency pago;
        // Slots with no amount keep an empty form, which is how the note knows to leave them out.
        for (size_t n = 0; n < 3; ++n)
            if (c.pagos[n] > 0) {
                pagamentos[n] = {formas[n], Currency::FromDouble(c.pagos[n]), 1};
                pago += pagamentos[n].valor;
            }
        nfe::TNFe nota;
        NFCeMontagem m;
        ASSERT_TRUE(v.Monta("9", nota, m, v.Confirmado(c.total, c.troco, pagamentos))) << v.b.Log();
        Currency somaPag;
        // k walks the note's payments and n the panel's slots; they part at the first unused slot.
        // With 4.40 alone, k ends at 1 while n runs to 3.
        size_t k = 0;
        for (size_t n = 0; n < 3; ++n) {
            if (!(c.pagos[n] > 0))
                continue;
            ASSERT_LT(k, nota.pag.Count());
            EXPECT_EQ(nota.pag[k].vPag, Currency::FromDouble(c.pagos[n]));
            somaPag += nota.pag[k].vPag;
            ++k;
        }
        // Rules out extra payments on the note, which the loop above would not see.
        EXPECT_EQ(k, nota.pag.Count());
        EXPECT_EQ(somaPag, pago);
        EXPECT_EQ(nota.pag.vTroco, Currency::FromDouble(c.troco));
        EXPECT_EQ(nota.Total.ICMSTot.vNF, Currency::FromDouble(c.total));
        EXPECT_EQ(somaPag - nota.pag.vTroco, nota.Total.ICMSTot.vNF);
    }
}

// The numeric code's secret is drawn once and kept in the till's settings.
TEST(NFCeDaVenda, SegredoDoCodigoNumericoGuardado) {
    VendaNFCe v;
    v.Item(1, "101", 1, 10.00, 10.00);
    nfe::TNFe a, b;
    NFCeMontagem m;
    ASSERT_TRUE(v.Monta("77", a, m, v.Confirmado(10, 0)));
    ASSERT_TRUE(v.Monta("77", b, m, v.Confirmado(10, 0)));
    // Same number and same stored secret, same code. A secret drawn anew for the second note would
    // make them differ.
    EXPECT_EQ(a.Ide.cNF, b.Ide.cNF);
    const std::string segredo = v.b.contexto->settings.Ler("NFCe", "SegredoCodigoNumerico", "");
    EXPECT_EQ(segredo.size(), 64u);
    // Recomputed from the stored text, which ties the code to the saved secret and not to one held
    // only in memory.
    EXPECT_EQ(a.Ide.cNF, CodigoNumericoNFCe(77, segredo));
    EXPECT_EQ(v.b.contexto->settings.Ler("ResponsavelTecnico", "CNPJ", ""), "11222333000181");
}

// A cash sale on a receipt-only till: the receipt document in the receipts folder (created with its
// parents) and, with WEB on, its outbox copy naming the final consumer.
TEST(NFCeDaVenda, ComprovanteDaVendaEmDinheiro) {
    VendaNFCe v;
    const std::string pasta = v.b.pasta() + "/PDV/Comprovantes/Caixa1";
    v.b.Sql("UPDATE PARAMETROS SET PASTA_XML_COMPROVANTES = '" + pasta + "', WEB = 0");
    v.b.v().WebAtivo = true;
    // Made by hand, unlike the receipts folder, because the outbox copy fails when its folder is
    // missing.
    fs::create_directories(v.b.pasta() + "/PDV/snd");
    v.Item(1, "101", 2, 12.50, 25.00);
    nfe::TNFe nota;
    PortaEmissaoVenda porta(*v.s, v.s->temp, v.s->notaPendente, v.s->emissao);
    const ComprovanteResultado r = EmissorComprovante(*v.b.contexto)
                                       .GeraComprovante(nota, v.Confirmado(25.00, 25.00),
                                                        AjustesDaVenda(v.s->contexto(), v.s->emissao), porta);
    ASSERT_TRUE(r.Ok) << r.Erro << v.b.Log();
    EXPECT_EQ(r.Arquivo, pasta + "/CP000001.xml");
    EXPECT_TRUE(fs::exists(r.Arquivo));
    // The document's number is the coupon's 000001 read as an integer.
    EXPECT_EQ(r.NumeroNFCe, 1);
    EXPECT_EQ(Ler(v.b.pasta() + "/PDV/snd/CP000001.xml"), Ler(r.Arquivo));
    EXPECT_NE(Ler(v.b.pasta() + "/PDV/snd/CP000001.xml.xml_adc").find("<codcli>000001</codcli>"),
              std::string::npos);
}

// The receipt branch as the finishing asks for it.
TEST(EmissorComprovante, DocumentoDoCupomOuOMotivo) {
    VendaNFCe v;
    const std::string pasta = v.b.pasta() + "/PDV/CP";
    v.b.Sql("UPDATE PARAMETROS SET PASTA_XML_COMPROVANTES = '" + pasta + "'");
    v.Item(1, "101", 1, 9.90, 9.90);
    EmissorComprovante emissor(*v.b.contexto);
    EXPECT_EQ(emissor.Tipo(), TipoDocumento::Comprovante);
    PortaEmissaoVenda porta(*v.s, v.s->temp, v.s->notaPendente, v.s->emissao);
    const DocumentoEmitido d =
        emissor.Emitir(v.Confirmado(9.90, 0.10), AjustesDaVenda(v.s->contexto(), v.s->emissao), porta);
    ASSERT_TRUE(d.sucesso) << d.erro;
    // A receipt counts as a success without being authorised, so callers must not take sucesso to
    // mean that the tax authority accepted it.
    EXPECT_FALSE(d.autorizada);
    EXPECT_TRUE(d.contingencia);
    EXPECT_EQ(d.caminho, pasta + "/CP000001.xml");
    EXPECT_TRUE(fs::exists(d.caminho));
    // The change is the panel's figure, not worked out again: the default 50.00 in cash against
    // 9.90 would give 40.10.
    EXPECT_NE(Ler(d.caminho).find("<vTroco>0.10</vTroco>"), std::string::npos);
    // No DANFC-e printer yet: the log says the receipt was not printed, nothing is thrown.
    EXPECT_NO_THROW(emissor.Imprimir(d, {}));
    EXPECT_NE(v.b.Log().find("Comprovante não impresso"), std::string::npos);

    std::vector<std::string> impressos;
    // With a print function supplied, Imprimir hands it the document; the path recorded shows that
    // it is the one just issued.
    EmissorComprovante comImpressao(
        *v.b.contexto,
        [&](const DocumentoEmitido &doc, const ImpressaoDocumento &) { impressos.push_back(doc.caminho); });
    comImpressao.Imprimir(d, {});
    EXPECT_EQ(impressos, std::vector<std::string>{d.caminho});

    // A product gone from the stock: no document, the reason for the finishing.
    v.Item(2, "999", 1, 1, 1);
    // A new number gives the failed document its own file name; with 000001 the last check would
    // find the first receipt.
    v.numero = "000002";
    const DocumentoEmitido f =
        emissor.Emitir(v.Confirmado(10.90, 0), AjustesDaVenda(v.s->contexto(), v.s->emissao), porta);
    EXPECT_FALSE(f.sucesso);
    EXPECT_TRUE(f.erroGeracao);
    EXPECT_FALSE(f.erro.empty());
    EXPECT_FALSE(fs::exists(pasta + "/CP000002.xml"));
}

namespace {

using zv::test::ImpressoraOk;

} // namespace

// A cash sale confirmed on a receipt-only till: the receipt document in the receipts folder (created
// with its parents), the sale recorded as a receipt with that path, and with WEB on the outbox copy
// naming the final consumer.
TEST(NFCeDaVenda, VendaEmDinheiroNoCaixaDeComprovantes) {
    VendaNFCe v;
    auto &m = v.b.v();
    const std::string pasta = v.b.pasta() + "/PDV/Comprovantes/Caixa1";
    v.b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, PDV_ABERTO = 'SIM', WEB = 0, "
            "PASTA_XML_COMPROVANTES = '" +
            pasta + "'");
    v.b.contexto->principal.InstanciaFiscal = 0;
    v.b.contexto->principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
    m.WebAtivo = true;
    v.b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}};
    fs::create_directories(v.b.pasta() + "/PDV/snd");
    // The stored row of the open coupon; its number, date and time match those set on the
    // session's coupon below.
    v.b.Sql("INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, DATA, HORA, TOTALIZADO, PAGO1, PAGO2, PAGO3, "
            "FINALIZADO) VALUES ('000001', '000001', 'CX001', '2026-12-14', '10:00:00', 0, 0, 0, 0, 0)");
    auto portas = v.Portas();
    portas.impressora = std::make_unique<ImpressoraOk>();
    // Replaces the session the fixture opened, so the printer that always works is in use. Items,
    // number and issuer registration belong to the session and have to be set after this point.
    v.s = std::make_unique<SaleSession>(*v.b.contexto, std::move(portas));
    v.s->parametros.AtivaNFiscal = 1;
    v.s->emissores.Registrar(std::make_unique<EmissorComprovante>(*v.b.contexto));
    v.s->cupom.FlagsAbertura();
    v.s->cupomAberto.numero = "000001";
    v.s->cupomAberto.abertura = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
    v.Item(1, "101", 2, 12.50, 25.00);
    v.s->cupomAberto.quantidadeItens = 1;
    v.s->fechamento.painel.Abrir(25);

    ValoresFechamento valores;
    valores.pagamentos[0] = {"DINHEIRO", 30, 1};
    // 30 in cash against 25 leaves 5, entered both in the values and in the panel so that the two
    // agree on confirming.
    valores.totalPagar = 25;
    valores.totalizador = 30;
    valores.troco = 5;
    v.s->fechamento.painel.Troco = 5;
    ASSERT_TRUE(v.s->ConfirmarFechamento(valores, 0)) << v.b.Log();

    const std::string arquivo = pasta + "/CP000001.xml";
    ASSERT_TRUE(fs::exists(arquivo));
    const std::string xml = Ler(arquivo);
    EXPECT_NE(xml.find("<vNF>25.00</vNF>"), std::string::npos);
    EXPECT_NE(xml.find("<vTroco>5.00</vTroco>"), std::string::npos);
    platform::db::Query q(*v.b.conexao, "select OFFLINE, CHAVE_NFCE from CUPOM where NUMERO = '000001'");
    q.exec();
    ASSERT_TRUE(q.next());
    // OFFLINE 2 is the mark of a sale closed with a receipt, and CHAVE_NFCE then holds the
    // document's path in place of an access key.
    EXPECT_EQ(q.inteiro("OFFLINE"), 2);
    EXPECT_EQ(q.texto("CHAVE_NFCE"), arquivo);
    EXPECT_EQ(Ler(v.b.pasta() + "/PDV/snd/CP000001.xml"), xml);
    EXPECT_NE(Ler(v.b.pasta() + "/PDV/snd/CP000001.xml.xml_adc").find("<codcli>000001</codcli>"),
              std::string::npos);
}
