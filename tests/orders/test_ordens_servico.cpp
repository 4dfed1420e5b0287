// Service orders of the back office (a private MariaDB server) at the sale screen: the "Ordem de
// Serviço" menu item behind HABILITA_OS, the list with its DAV numbers, F2 into a coupon with the
// services' line and the parts, F4 through a cancelled coupon, and F5 the DAV-OS managerial report
// (through a report that records its lines and answers as told), recorded only once it closed.

#include "ImportacaoTeste.h"

#include "TempDir.h"
#include "app/UtilitariosTela.h"
#include "orders/frmOS.h"
#include "printing/raw/RotinasECF.h"

#include <QAction>
#include <QLabel>
#include <QTableWidget>

#include <fstream>
#include <sstream>

namespace zv::orders {
namespace {

// A rule of 48 dashes, the full width of a report line; the text test checks that no body line is
// longer.
const std::string kTraco(48, '-');

// Padding for the expected lines. `n` must not be negative: the cast to size_t would turn it into
// a huge length.
std::string esp(int n) {
    return std::string(static_cast<size_t>(n), ' ');
}

// What the managerial report received ("ABRE:", the lines, "FECHA") and how it answers.
struct Captura {
    // Each call in the order it arrived, refused ones included, so a line that was retried appears
    // twice.
    std::vector<std::string> linhas;
    std::function<std::string(const std::string &)> resposta; // per line; empty: "OK"
    // The answers to the opening and the closing. The tests use any text other than "OK" as an
    // error message, which then shows up in the question to the operator.
    std::string abre = "OK", fecha = "OK";
    // The report's body: what came between the opening and the closing.
    std::vector<std::string> corpo() const {
        // The opening and closing marks are recognised by their text, so a body line reading
        // exactly "FECHA" would be dropped as well.
        std::vector<std::string> r;
        for (const auto &l : linhas)
            if (!l.starts_with("ABRE:") && l != "FECHA")
                r.push_back(l);
        return r;
    }
};
// It stores nothing of its own: all goes to a Captura owned by the test. That lets a test hand the
// report over to the window (`Relatorio` is a unique_ptr) and still read the lines after the
// window has gone.
class RelatorioTeste : public RelatorioGerencial {
public:
    explicit RelatorioTeste(Captura &c) : c_(c) {}
    std::string Abre(const std::string &linha) override {
        // The call is recorded before the answer is returned, which is why a refused opening still
        // counts in COO.
        c_.linhas.push_back("ABRE:" + linha);
        return c_.abre;
    }
    std::string Linha(const std::string &linha) override {
        c_.linhas.push_back(linha);
        // An unset std::function throws when called, so the default answer has to be chosen here.
        return c_.resposta ? c_.resposta(linha) : "OK";
    }
    std::string Fecha() override {
        c_.linhas.push_back("FECHA");
        return c_.fecha;
    }
    // Each report its own number: 000123, 000124...
    std::string COO() override {
        // The number is 122 plus the openings recorded so far: the first report answers 000123 and
        // the third 000125. It therefore has to be asked after Abre, and an opening that was
        // retried advances it too.
        return "000" +
               std::to_string(122 + std::count_if(c_.linhas.begin(), c_.linhas.end(),
                                                  [](const auto &l) { return l.starts_with("ABRE:"); }));
    }
    std::string GNF() override { return "000045"; }
    std::string GRG() override { return "000067"; }
    std::string DataHora() override { return "05/01/2026 10:11:12"; }

private:
    // A reference, so the Captura must be declared before the report and outlive it.
    Captura &c_;
};

// --- The report's text -----------------------------------------------------------------------------------

OrdemServico ordemExemplo() {
    // The totals are left for each test to fill. davAtual is the number that the expected header
    // prints while the order has not been printed yet.
    OrdemServico o;
    o.codigo = "000101";
    o.davAtual = "9000000001";
    o.cliente = "JOSE DA SILVA";
    o.cnpj = "52998224725";
    o.marca = "SAMSUNG";
    o.modelo = "GALAXY S10";
    o.serial = "R58M123";
    return o;
}
// The codes are short so that the padding shows: "12" and "7" are printed as 000012 and 000007.
// The prices add up to the 180,00 of the block's subtotal.
std::vector<ServicoOS> servicosExemplo() {
    return {{"12", "TROCA DE TELA", 150}, {"7", "LIMPEZA", 30}};
}
std::vector<ItemDocumento> pecasExemplo() {
    ItemDocumento a, b;
    a.codProduto = "000010";
    a.produto = "ARROZ 5KG";
    a.qtde = 2;
    a.unidade = "UN";
    // The raw value is in ten-thousandths, so 125000 is 12.5, printed as 12,500; two units make
    // the total of 25.
    a.unitario = zv::base::Currency::FromRaw(125000);
    a.total = 25;
    b.codProduto = "000011";
    b.produto = "FEIJAO 1KG";
    b.qtde = 1.5;
    b.unidade = "KG";
    b.unitario = 8;
    // The total is already net of the discount: 1.5 x 8 = 12, less 1, is 11. Only this part has a
    // discount, so only it gets a discount line of its own.
    b.total = 11;
    b.desconto = 1;
    return {a, b};
}

// The padding differs by line and is compared exactly. The name line is 19 characters plus 29
// spaces, the full 48; the DAV line is 15 plus 27, which is 42; the equipment lines have no
// padding. Evening them out would break the comparison.
std::vector<std::string> cabecalho(const std::string &anteriores = "") {
    std::vector<std::string> r = {"  N Ã O   É   D O C U M E N T O   F I S C A L   ",
                                  "N Ã O   É   V Á L I D O   C O M O   R E C I B O ",
                                  "         E   C O M O   G A R A N T I A          ",
                                  "           D E   M E R C A D O R I A            ",
                                  "   N Ã O   C O M P R O V A   P A G A M E N T O  ",
                                  esp(48),
                                  "Identificação do Destinatario                   ",
                                  kTraco,
                                  "Nome: JOSE DA SILVA" + esp(29),
                                  "CPF/CNPJ: 52998224725" + esp(27),
                                  kTraco,
                                  "Identificação do Equipamento                    ",
                                  kTraco,
                                  "Marca.: SAMSUNG",
                                  "Modelo: GALAXY S10",
                                  "No.Fabricação: R58M123",
                                  kTraco,
                                  "DAV: 9000000001" + esp(27)};
    // The line of previous documents exists only when there are some; a first print goes straight
    // from the DAV line to the fiscal document line.
    if (!anteriores.empty())
        r.push_back("Nº do(s) Documento(s) Anterior(es): " + anteriores);
    // The header's last line. The retry tests pick it as the line that fails, since it comes after
    // the opening and before the services and parts.
    r.push_back("Nº do Documento Fiscal: xxxxxx");
    return r;
}
// The block for servicosExemplo. Each service takes two lines, code and name, then one unit at its
// price with three decimals and the total with two. The closing figures, 180 - 10 = 170, are the
// ones the test stores in the order.
const std::vector<std::string> kServicos = {
    kTraco,
    "     S E R V I Ç O S    E X E C U T A D O S     ",
    kTraco,
    "Item Codigo Descricao",
    "                    Qtde Un.  Vl.Unit    V.Total",
    kTraco,
    "001 000012 TROCA DE TELA" + esp(24),
    esp(14) + "         1UN    150,000     150,00",
    "002 000007 LIMPEZA" + esp(30),
    esp(14) + "         1UN     30,000      30,00",
    kTraco,
    "                            Subtotal:     180,00",
    "                            Desconto:      10,00",
    "                               Total:     170,00",
};
// The block for pecasExemplo. Codes are padded to 13 digits here against six for a service. The
// subtotal is before discounts, 25 + 12 = 37, and the total after them, 36. The block starts with
// its title, not a rule, so when it follows the services no rule stands between the two.
const std::vector<std::string> kPecas = {
    "  M E R C A D O R I A S    U T I L I Z A D A S  ",
    kTraco,
    "Item Codigo        Descricao",
    "                    Qtde Un.  Vl.Unit    Vl.Item",
    kTraco,
    "001 0000000000010 ARROZ 5KG" + esp(21),
    esp(14) + "     2,000UN     12,500      25,00",
    "002 0000000000011 FEIJAO 1KG" + esp(20),
    esp(14) + "     1,500KG      8,000      11,00",
    "              Desconto:  -    1,00",
    kTraco,
    "                            Subtotal:      37,00",
    "                            Desconto:       1,00",
    "                               Total:      36,00",
};
// The three amounts arrive already padded to 11 characters, since each label with its spaces takes
// 37 of the 48.
std::vector<std::string> totalizacao(const char *subtotal, const char *desconto, const char *total) {
    return {kTraco,
            "    T O T A L I Z A Ç Ã O    D A    O . S .     ",
            kTraco,
            std::string("                            Subtotal:") + subtotal,
            std::string("                            Desconto:") + desconto,
            std::string("                               Total:") + total,
            kTraco};
}
// Joins the blocks in the order given, which is the order they are expected on paper.
std::vector<std::string> juntar(std::initializer_list<std::vector<std::string>> partes) {
    std::vector<std::string> r;
    for (const auto &p : partes)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Services alone, parts alone and both. The closing totals must cover just the blocks printed:
// with both, 180 + 37 = 217 less 10 + 1 = 11 leaves 206.
TEST(DAVOS, TextoDeServicosPecasEAmbos) {
    struct Caso {
        const char *nome;
        bool servicos, pecas;
        std::vector<std::string> esperado;
    };
    const Caso casos[] = {
        {"servicos", true, false,
         juntar({cabecalho(), kServicos, totalizacao("     180,00", "      10,00", "     170,00")})},
        {"pecas", false, true,
         juntar({cabecalho(), kPecas, totalizacao("      37,00", "       1,00", "      36,00")})},
        {"ambos", true, true,
         juntar({cabecalho(), kServicos, kPecas, totalizacao("     217,00", "      11,00", "     206,00")})},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        DadosDAVOS d;
        d.ordem = ordemExemplo();
        // The totals of both blocks are set in every case, even when one list stays empty. The
        // services-only case would fail if a block were printed because of its totals and not
        // because of its items.
        d.ordem.servicoSubtotal = 180, d.ordem.servicoDesconto = 10, d.ordem.servicoTotal = 170;
        d.ordem.produtoSubtotal = 37, d.ordem.produtoDesconto = 1, d.ordem.produtoTotal = 36;
        d.ordem.subtotal = (c.servicos ? 180 : 0) + (c.pecas ? 37 : 0);
        d.ordem.desconto = (c.servicos ? 10 : 0) + (c.pecas ? 1 : 0);
        d.ordem.total = d.ordem.subtotal - d.ordem.desconto;
        if (c.servicos)
            d.servicos = servicosExemplo();
        if (c.pecas)
            d.pecas = pecasExemplo();
        // The order has not been printed yet, so its own number is kept and the generator should
        // not run. Were it called, "nunca" would appear in the DAV line and break the comparison.
        NumeroDAVImpressao(d, [] { return std::string("nunca"); });
        Captura cap;
        RelatorioTeste rel(cap);
        ImpressaoDAVOS imp;
        // The question is answered No, so a refused line makes the call return false and cannot be
        // hidden by a retry.
        ASSERT_TRUE(ImprimeDAVOS(
            rel, d, [](const std::string &) { return false; }, imp));
        // front() and back() on an empty vector are undefined, hence the fatal check first.
        ASSERT_FALSE(cap.linhas.empty());
        EXPECT_EQ(cap.linhas.front(), "ABRE:DOCUMENTO AUXILIAR DE VENDA - ORDEM DE SERVIÇO");
        EXPECT_EQ(cap.linhas.back(), "FECHA");
        EXPECT_EQ(cap.corpo(), c.esperado);
        for (const auto &l : cap.corpo())
            EXPECT_LE(QString::fromStdString(l).size(), 48) << l;
        EXPECT_EQ(imp.coo, "000123");
        EXPECT_EQ(imp.grg, "000067");
    }
}

// Which number a print gets and which ones it lists as previous, judged from the printed mark, the
// current number and the stored list.
TEST(DAVOS, NumeroEDocumentosAnteriores) {
    struct Caso {
        int impresso;
        const char *atual, *dav, *numero, *anteriores;
    };
    // Not yet printed (0): the current number is used and the stored list passes through
    // unchanged. Already printed (1): a new number is drawn and the current one goes to the front
    // of the list, so 9000000002 over 9000000001 gives "9000000002, 9000000001". In the fourth
    // case the current number is already the stored one and is not repeated.
    const Caso casos[] = {
        {0, "9000000001", "", "9000000001", ""},
        {0, "9000000001", "9000000000", "9000000001", "9000000000"},
        {1, "9000000001", "", "9000000009", "9000000001"},
        {1, "9000000001", "9000000001", "9000000009", "9000000001"},
        {1, "9000000002", "9000000001", "9000000009", "9000000002, 9000000001"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.atual) + "/" + c.dav);
        DadosDAVOS d;
        d.ordem.davImpresso = c.impresso;
        d.ordem.davAtual = c.atual;
        d.ordem.dav = c.dav;
        // The generator's number differs from all the others in the table, so the expected
        // `numero` shows whether it was used.
        NumeroDAVImpressao(d, [] { return std::string("9000000009"); });
        EXPECT_EQ(d.numero, c.numero);
        EXPECT_EQ(d.anteriores, c.anteriores);
    }
}

// The retry rules: a unit declined ends the report unclosed, a list's item declined goes on with the
// next one unless it was the last.
TEST(DAVOS, ErroPerguntaERecusaPulaOsBlocosSeguintes) {
    DadosDAVOS d;
    d.ordem = ordemExemplo();
    d.ordem.servicoSubtotal = 180, d.ordem.servicoDesconto = 10, d.ordem.servicoTotal = 170;
    d.servicos = servicosExemplo();
    d.pecas = pecasExemplo();
    // The number's value plays no part here; the call is needed to complete the data before
    // printing.
    NumeroDAVImpressao(d, [] { return std::string(); });
    struct Caso {
        std::string nome, falha; // the line that fails once
        bool resposta;           // to the question
        bool fechado;
        std::string pergunta, ultima; // the question asked, the last line printed
    };
    // Two wordings for the same refusal: this one for a line of a whole unit, such as the header
    // or a block's totals, the next one for a line of a listed service or part and for the
    // opening.
    const std::string erroRelatorio =
        "Erro na impressão do relatório gerencial!\rMensagem: SEM PAPEL\rDeseja tentar outra vez?";
    const std::string erroECF = "Erro no ECF!\rMensagem: SEM PAPEL\rDeseja tentar outra vez?";
    // The first service's value line is refused with No, and as another service follows, the
    // report still reaches FECHA. The last case refuses the discount line of the second and final
    // part; nothing follows in that list, so the report ends there without closing.
    const Caso casos[] = {
        {"cabecalho recusado", "Nº do Documento Fiscal: xxxxxx", false, false, erroRelatorio,
         "Nº do Documento Fiscal: xxxxxx"},
        {"cabecalho de novo", "Nº do Documento Fiscal: xxxxxx", true, true, erroRelatorio, "FECHA"},
        {"primeiro servico recusado segue", esp(14) + "         1UN    150,000     150,00", false, true,
         erroECF, "FECHA"},
        {"subtotal recusado", "                               Total:     170,00", false, false, erroRelatorio,
         "                               Total:     170,00"},
        {"ultima peca recusada para", "              Desconto:  -    1,00", false, false, erroECF,
         "              Desconto:  -    1,00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Captura cap;
        int falhas = 0;
        cap.resposta = [&](const std::string &l) {
            // The counter moves only when the line matches, because && stops early. The first
            // match is refused and the next accepted, so one Yes is enough for the retry to pass.
            return l == c.falha && falhas++ == 0 ? "SEM PAPEL" : "OK";
        };
        std::vector<std::string> perguntas;
        RelatorioTeste rel(cap);
        ImpressaoDAVOS imp;
        const bool fechado = ImprimeDAVOS(
            rel, d,
            [&](const std::string &t) {
                perguntas.push_back(t);
                return c.resposta;
            },
            imp);
        EXPECT_EQ(fechado, c.fechado);
        // One failure must raise exactly one question; the fatal check also protects the access to
        // the first element.
        ASSERT_EQ(perguntas.size(), 1u);
        EXPECT_EQ(perguntas[0], c.pergunta);
        // For a report left open, the last entry is the refused line itself, recorded before the
        // refusal was answered.
        EXPECT_EQ(cap.linhas.back(), c.ultima);
        const auto vezes = [&](const std::string &l) {
            return std::count(cap.linhas.begin(), cap.linhas.end(), l);
        };
        // A Yes sends the same line again, giving two entries; a No leaves one.
        EXPECT_EQ(vezes(c.falha), c.resposta ? 2 : 1);
        if (c.nome == "primeiro servico recusado segue") {
            EXPECT_EQ(vezes("002 000007 LIMPEZA" + esp(30)), 1) << "the next service still prints";
        }
    }
    ImpressaoDAVOS imp;
    // An opening that fails is asked as the printer's error, and a No prints nothing.
    Captura semEcf;
    // The opening fails each time it is tried, unlike the line above that fails once.
    semEcf.abre = "ERRO";
    RelatorioTeste rel2(semEcf);
    std::vector<std::string> perguntas;
    EXPECT_FALSE(ImprimeDAVOS(
        rel2, d,
        [&](const std::string &t) {
            perguntas.push_back(t);
            // The size is read after the question is stored: the first gives 1 < 2, a Yes, and the
            // second 2 < 2, a No. That ends the retries and explains the two equal texts expected
            // below.
            return perguntas.size() < 2;
        },
        imp));
    EXPECT_EQ(perguntas,
              (std::vector<std::string>(2, "Erro no ECF!\rMensagem: ERRO\rDeseja tentar outra vez?")));
    EXPECT_TRUE(semEcf.corpo().empty());
}

// The Bematech stand-in with its counters, keeping a diary of the calls it took.
struct CenarioBematech {
    // The order of the members matters: `cenario` is built from the folder's path, so `pasta` must
    // be declared first.
    test::TempDir pasta;
    test::ScopedEnv cenario{"ZV_ECF_CENARIO", pasta.path() + "/cenario.txt"};
    CenarioBematech() {
        std::ofstream(pasta.path() + "/cenario.txt")
            << "diario=" << pasta.path() << "/diario.txt\n"
            << "buffer.Bematech_FI_NumeroCupom=000321\n"
            << "buffer.Bematech_FI_NumeroOperacoesNaoFiscais=000045\n"
            << "buffer.Bematech_FI_ContadorRelatoriosGerenciaisMFD=000067\n";
    }
    std::string diario() const {
        // When no call was recorded and the file does not exist, the result is an empty text, so a
        // search in it fails and nothing is thrown.
        std::ifstream f(pasta.path() + "/diario.txt");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

// The program's report: the fiscal printer's routines of the brand, here the Bematech stand-in.
TEST(DAVOS, PelasRotinasDoECF) {
    CenarioBematech bematech;
    printing::TRotinasECF ecf([] { return printing::NaoFiscal; });
    ecf.PastaBibliotecas = ZV_ECF_STANDINS;
    DadosDAVOS d;
    d.ordem = ordemExemplo();
    d.servicos = servicosExemplo();
    NumeroDAVImpressao(d, [] { return std::string(); });
    ImpressaoDAVOS imp;
    ASSERT_TRUE(ImprimeDAVOS(
        *RelatorioGerencialECF(ecf, 1), d, [](const std::string &) { return false; }, imp));
    EXPECT_EQ(imp.coo, "000321");
    EXPECT_EQ(imp.gnf, "000045");
    EXPECT_EQ(imp.grg, "000067");
    std::istringstream f(bematech.diario());
    int linhas = 0, fechamentos = 0;
    for (std::string l; std::getline(f, l);) {
        // Adds one for each diary line that begins with the call. The opening bracket is part of
        // the match, so a routine whose name merely starts the same is not counted.
        linhas += l.starts_with("Bematech_FI_RelatorioGerencial(");
        fechamentos += l.starts_with("Bematech_FI_FechaRelatorioGerencial(");
    }
    // The title goes through the same routine as the body lines, hence the start at 1. The rest is
    // counted from BlocosDAVOS on the same data, so the test holds when the text of the report
    // changes.
    size_t esperadas = 1; // the title
    for (const auto &b : BlocosDAVOS(d))
        esperadas += b.linhas.size();
    EXPECT_EQ(linhas, static_cast<int>(esperadas));
    EXPECT_EQ(fechamentos, 1);
}

// --- The window at the sale screen ----------------------------------------------------------------------

class OrdemServicoTeste : public ImportacaoTeste {
protected:
    void TearDown() override {
        ImportacaoTeste::TearDown();
        // The registration is reached through a reference to state that lives beyond a test;
        // clearing it keeps the next test from starting with this window already registered.
        sale::JanelaOSRegistrada() = {};
    }
    void SetUp() override {
        ImportacaoTeste::SetUp();
        // After a fatal failure in the base set-up the till's database may not be usable, so the
        // product is not inserted.
        if (HasFatalFailure())
            return;
        // The store's service product, which the services' line of a coupon sells.
        caixa.b.Sql(
            "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, SITUACAO, CST, ALIQUOTA, "
            "IAT, IPPT, FCP_PERCENT, SEM_GTIN) VALUES ('999999', '9999999999999', "
            "'PRESTAC.DE SERVICO MUNICIPAL', 'UN', 1, 0, '041', 0, 'A', 'T', 0, 1)");
    }
    // The parameter and the registration come before Abrir, so the sale screen already finds both
    // when it is built. Calling it again needs a `frm.reset()` first, as the tests do.
    void AbrirOS(bool habilitada = true) {
        app::GravaParametro(*caixa.b.contexto, "HABILITA_OS", "B", habilitada);
        RegistrarJanelaOS();
        Abrir();
    }
    // An open order of customer 000123 attended by 000007, with its services and parts.
    void ordem(const std::string &codigo, std::initializer_list<std::pair<const char *, double>> servicos,
               std::initializer_list<std::tuple<const char *, double, double, double>> pecas,
               const std::string &situacao = "ABERTA", const std::string &davAtual = "") {
        auto &r = bancos_->retaguarda();
        // The two sums build the order's totals below, so a test states only its services and
        // parts.
        double soma = 0;
        for (const auto &[nome, valor] : servicos) {
            // Each service is stored with code 12, whatever its name. The name is read as Latin-1,
            // so test names should stay without accents: a UTF-8 literal would be stored garbled.
            test::InserirLinha(r, "c000053",
                               {{"codos", QString::fromStdString(codigo)},
                                {"codservico", QString("12")},
                                {"servico", QString::fromLatin1(nome)},
                                {"valor", valor}});
            soma += valor;
        }
        int n = 0;
        double pecasTotal = 0;
        for (const auto &[produto, qtde, unitario, desconto] : pecas) {
            // The row's key is the order's code followed by a running number: the first part of
            // 000101 is 0001011. The total is net of the discount, so 1 x 8 with a discount of 1
            // is stored as 7.
            test::InserirLinha(r, "c000032",
                               {{"codigo", QString::fromStdString(codigo + std::to_string(++n))},
                                {"codnota", QString::fromStdString(codigo)},
                                {"codproduto", QString::fromLatin1(produto)},
                                {"qtde", qtde},
                                {"unitario", unitario},
                                {"total", qtde * unitario - desconto},
                                {"desconto", desconto},
                                {"unidade", QString("UN")}});
            pecasTotal += qtde * unitario - desconto;
        }
        // Subtotal and total are equal, as the parts' discounts were already taken off: 150 of
        // services and 10 of parts give 160 in both. An empty `davAtual` leaves the order without
        // a number until the window lists it.
        test::InserirLinha(r, "c000051",
                           {{"codigo", QString::fromStdString(codigo)},
                            {"data", QString("2026-01-05")},
                            {"codcliente", QString("000123")},
                            {"codatendente", QString("000007")},
                            {"situacao", QString::fromStdString(situacao)},
                            {"total", soma + pecasTotal},
                            {"subtotal", soma + pecasTotal},
                            {"servico_subtotal", soma},
                            {"servico_total", soma},
                            {"produto_subtotal", pecasTotal},
                            {"produto_total", pecasTotal},
                            {"marca", QString("SAMSUNG")},
                            {"modelo", QString("GALAXY S10")},
                            {"serial", QString("R58M123")},
                            {"dav_atual", QString::fromStdString(davAtual)}});
    }
    // Looked up by object name each time, because the screen is destroyed and rebuilt within some
    // tests. It gives null when the screen has no such action, and needs `frm` to exist.
    QAction *menuOS() { return frm->findChild<QAction *>("Menu_os"); }
    // "Ordem de Serviço" from the menu, the order of that code selected and `acao` run on the window.
    bool ordens(const std::string &codigo, std::function<void(TfrmOS &)> acao) {
        bool vista = false;
        // The action has to be armed before the menu is triggered, since the trigger returns only
        // after the window has closed. If the code is not in the list the selection stays as it
        // was and `acao` runs all the same.
        NaJanela<TfrmOS>(vista, [codigo, acao](TfrmOS &j) {
            for (int l = 0; l < j.grid_venda->rowCount(); ++l)
                if (j.grid_venda->item(l, 0)->text().toStdString() == codigo)
                    j.grid_venda->selectRow(l);
            acao(j);
            // A handed-over order closes the window by itself; otherwise it is closed here so that
            // the test can go on.
            if (j.isVisible())
                j.reject();
        });
        menuOS()->trigger();
        return vista;
    }
    // Counts exact matches among the dialogs shown so far. It tells a second identical message
    // from the first, which a plain "was it seen" cannot.
    int vezes(const std::string &texto) const {
        int n = 0;
        for (const auto &d : st.dialogos->vistos)
            n += d.texto == texto;
        return n;
    }
};

TEST_F(OrdemServicoTeste, MenuSoComHabilitaOSEListaComNumerosDAV) {
    // Three situations: the first two begin with ABERTA and must be listed, the closed one must
    // not.
    ordem("000101", {{"TROCA DE TELA", 150}}, {});
    ordem("000102", {}, {{"000010", 1, 10, 0}}, "ABERTA - AGUARDANDO");
    ordem("000103", {{"LIMPEZA", 30}}, {}, "FECHADA");
    AbrirOS(false);
    ASSERT_NE(menuOS(), nullptr);
    EXPECT_FALSE(menuOS()->isVisible());
    bool vista = false;
    // Armed although nothing should open: if the window did appear it would be closed at once, and
    // `vista` would turn true and fail the check.
    NaJanela<TfrmOS>(vista, [](TfrmOS &j) { j.reject(); });
    // The handler is called directly, to show that it refuses on its own and does not rely on the
    // hidden menu item.
    s().importacao.Menu_osClick();
    EXPECT_FALSE(vista) << "hidden: nothing opens";
    // The screen is rebuilt so that the next opening reads the parameter again.
    frm.reset();

    AbrirOS(true);
    EXPECT_TRUE(menuOS()->isVisible());
    EXPECT_EQ(menuOS()->text(), "Ordem de Serviço");
    ASSERT_TRUE(ordens("000101", [this](TfrmOS &j) {
        EXPECT_EQ(j.windowTitle(), "Ordens de Serviço");
        EXPECT_EQ(j.grid_venda->columnCount(), 12);
        // A fatal check inside the lambda leaves just the lambda; `ordens` then still closes the
        // window.
        ASSERT_EQ(j.grid_venda->rowCount(), 2) << "only the open ones";
        EXPECT_EQ(j.grid_venda->item(1, 0)->text(), "000102");
        EXPECT_EQ(j.grid_venda->item(0, 3)->text(), "JOSE DA SILVA");
        EXPECT_EQ(j.grid_venda->item(0, 4)->text(), "150,00");
        EXPECT_EQ(j.grid_venda->item(0, 5)->text(), "CARLOS");
        const QString dav1 = j.grid_venda->item(0, 1)->text(), dav2 = j.grid_venda->item(1, 1)->text();
        EXPECT_TRUE(dav1.startsWith("9000"));
        EXPECT_EQ(dav1.size(), 10);
        EXPECT_NE(dav1, dav2);
        // Listing an order gives it a number, stored in two places: on the order in the back
        // office and as a row in the till's DAV with the order's value.
        EXPECT_EQ(servidorTexto("select dav_atual from c000051 where codigo = '000101'"), dav1.toStdString());
        EXPECT_EQ(caixa.n("select count(*) from DAV where TITULO = 'OS'"), 2);
        EXPECT_EQ(caixa.n("select VALOR from DAV where NUMERO = '" + dav1.toStdString() + "'"), 150);
        // The next refresh keeps the numbers and the selection.
        j.tm_AtualizaTimer();
        EXPECT_EQ(j.grid_venda->item(0, 1)->text(), dav1);
        EXPECT_EQ(j.grid_venda->selectionModel()->selectedRows().front().row(), 0);
        EXPECT_TRUE(j.tm_Atualiza.isActive());
        EXPECT_EQ(j.tm_Atualiza.interval(), 5000);
        QTest::keyClick(j.grid_venda, Qt::Key_F8);
    }));
    // Two open orders drew two numbers. The refresh drew none, and the closed order never got one.
    EXPECT_EQ(caixa.n("select OS from SEQUENCIA"), 2);
    // F8 opens the fiscal menu. Comparing the whole list also shows that no other window was
    // recorded.
    EXPECT_EQ(st.janelas->abertas, std::vector<std::string>{"MenuFiscal"});
}

// Without a window manager nothing places a window or draws its title: the orders open centred over the
// sale screen, its heading in sight, and say what they are on their own band.
TEST_F(OrdemServicoTeste, JanelaCentradaNaTelaDeVendaComSeuTitulo) {
    ordem("000101", {{"TROCA DE TELA", 150}}, {});
    AbrirOS(true);
    // Measured before the orders open; the values of the other window are copied out, as it is
    // gone once `ordens` returns.
    const QPoint centroTela = frm->frameGeometry().center();
    QPoint centro;
    QString titulo;
    ASSERT_TRUE(ordens("000101", [&](TfrmOS &j) {
        centro = j.frameGeometry().center();
        // A missing or hidden label leaves the text empty, so the comparison below also proves
        // that the heading can be seen.
        if (auto *l = j.findChild<QLabel *>("lbTitulo"); l && l->isVisible())
            titulo = l->text();
    }));
    // Halving odd sizes rounds to whole pixels, so a distance of up to two is accepted.
    EXPECT_LE((centro - centroTela).manhattanLength(), 2);
    EXPECT_EQ(titulo, "Ordens de Serviço");
}

TEST_F(OrdemServicoTeste, SoServicosViraUmaLinhaEAVendaFechaAOrdem) {
    // The services are sold as a single line of the service product priced at 1, with their sum as
    // the quantity: 150 + 30.5 = 180.5, which makes 180.50.
    ordem("000101", {{"TROCA DE TELA", 150}, {"LIMPEZA", 30.5}}, {});
    AbrirOS();
    ASSERT_TRUE(ordens("000101", [](TfrmOS &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); }));
    EXPECT_TRUE(viu("Confirma a impressão do cupom para esta O.s.?"));
    ASSERT_TRUE(s().cupom.Aberto());
    ASSERT_EQ(produtosNoCupom(), std::vector<std::string>{"PRESTAC.DE SERVICO MUNICIPAL"});
    const auto linha = s().grid.Linha(0);
    EXPECT_DOUBLE_EQ(linha.Qtde, 180.5);
    EXPECT_EQ(linha.Preco, zv::base::Currency(1));
    EXPECT_EQ(linha.CST, "041");
    EXPECT_EQ(linha.Codigo, "999999");
    EXPECT_EQ(linha.CodigoBarras, "9999999999999");
    // Compared in whole cents, because a decimal total held in a double may differ in its last
    // digits.
    EXPECT_EQ(std::llround(s().cupomAberto.total.ToDouble() * 100), 18050);
    const std::string dav = servidorTexto("select dav_atual from c000051 where codigo = '000101'");
    EXPECT_EQ(v().RefDAV, "DAV-OS" + dav);
    // The order's code as a number: "000101" without its zeros.
    EXPECT_EQ(v().CodDAV, 101);
    EXPECT_EQ(v().VendedorDAV, 123) << "the customer";
    EXPECT_EQ(v().ClienteDAV, 7) << "the attendant";
    EXPECT_EQ(s().cupomAberto.identificacao.ConsumidorNome, "JOSE DA SILVA");
    // The order's customer is the sale's, as a pre-sale's is (once "CONSUMIDOR FINAL", customer 1).
    EXPECT_EQ(s().cupomAberto.consumidor.codigo, "000123");
    EXPECT_EQ(s().cupomAberto.consumidor.nome, "JOSE DA SILVA");
    // The DAV row already points to the coupon while it is still open, before the payment is
    // confirmed.
    EXPECT_EQ(caixa.texto("select COO_CUPOM_FISCAL from DAV where NUMERO = '" + dav + "'"),
              s().cupomAberto.numero);
    // The import itself opens the payment panel; no F3 was pressed.
    EXPECT_TRUE(s().fechamento.painelAberto);
    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(caixa.n("select COD_CLIENTE from CUPOM"), 123);
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000101'"), "FECHADA");
    EXPECT_EQ(caixa.n("select count(*) from CUPOM_ITEM where COD_PRODUTO = 999999"), 1);
    EXPECT_FALSE(s().cupomAberto.importacao);
}

// A service order handed over is claimed at once: another till sharing the back office is refused it while
// this coupon sells it. A part the printer refuses undoes the import and the order is open again, with its
// own situation.
TEST_F(OrdemServicoTeste, OrdemEntregueEhDesteCaixaERecusaDaImpressoraAReabre) {
    ordem("000101", {{"TROCA DE TELA", 150}}, {{"000010", 1, 10, 0}}, "ABERTA - AGUARDANDO");
    test::ModuloTeste outro;
    // A second till module with its own connection to the same back office, so the two tills meet
    // only through the order's row there.
    outro.caixa.b.modulo().Conexao_server =
        std::make_unique<platform::db::Conexao>(bancos_->Parametros(test::BancosRetaguarda::kRetaguarda));
    // Set by hand to the order's code, as this module did not import the order itself but must ask
    // for the same one.
    outro.caixa.b.v().CodDAV = 101;
    AbrirOS();
    const auto entregar = [this] {
        return ordens("000101", [](TfrmOS &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); });
    };
    // The refused part comes after the service line, so the refusal finds an item already
    // registered and the coupon has to be cancelled.
    st.impressora->recusaItem = "ARROZ 5KG";
    ASSERT_TRUE(entregar());
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_TRUE(
        viu("Item não registrado: ARROZ 5KG\rMensagem: ERRO: POUCO PAPEL\rA importação foi desfeita: o "
            "cupom foi cancelado com os itens já registrados e o documento continua aberto na "
            "retaguarda."));
    // The order gets back the situation it had, including "AGUARDANDO", and not a plain ABERTA.
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000101'"), "ABERTA - AGUARDANDO");

    // The second delivery picks the order from the list again, which works only because the failed
    // import left it open.
    st.impressora->recusaItem.clear();
    ASSERT_TRUE(entregar());
    ASSERT_TRUE(s().cupom.Aberto());
    // Asked twice, while the coupon is still open here and after it was sold. The other till gets
    // the same answer both times, so the claim already blocks it before the payment.
    EXPECT_EQ(outro.sessao->importacao.ReservaDocumento(sale::TipoImportacao::OrdemServico),
              "O.S. já finalizada!");
    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000101'"), "FECHADA");
    EXPECT_EQ(outro.sessao->importacao.ReservaDocumento(sale::TipoImportacao::OrdemServico),
              "O.S. já finalizada!");
    // The coupon cancelled by the refused part is not counted; the order was sold once.
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 1);
}

TEST_F(OrdemServicoTeste, ComImpressoraFiscalOSerialDoECFPrecisaConferir) {
    ordem("000101", {{"TROCA DE TELA", 150}}, {});
    AbrirOS();
    caixa.driver.respostas = {false}; // no second reading
    ASSERT_TRUE(ordens("000101", [this](TfrmOS &j) {
        // The printer type changes just before F2 and is put back after the window closes, so the
        // screen opens as a non-fiscal till and only the hand-over meets the serial check.
        caixa.b.contexto->principal.TipoImpressora = app::TImpressora::Fiscal;
        QTest::keyClick(j.grid_venda, Qt::Key_F2);
    }));
    caixa.b.contexto->principal.TipoImpressora = app::TImpressora::NaoFiscal;
    // One question and no second attempt; the fatal check protects the access to its text.
    ASSERT_EQ(caixa.driver.vistos.size(), 1u);
    EXPECT_EQ(caixa.driver.vistos[0].texto,
              "Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?");
    EXPECT_EQ(s().TextoDisplay, "Iniciando impressão da O.S.!");
    // The check comes before the coupon opens: no import is pending, no reference is kept and the
    // order remains open.
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_FALSE(s().cupomAberto.importacao);
    EXPECT_TRUE(v().RefDAV.empty());
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000101'"), "ABERTA");
}

// The serial is read from the till's own fiscal printer brand ([ECF] Marca of cfg/zorvana.ini), here the
// Bematech stand-in: this till's serial lets the order's coupon go on, another one stops it.
TEST(DAVOS, SerieDoECFLidaNaMarcaDoCaixa) {
    test::TempDir pasta;
    test::ScopedEnv cenario{"ZV_ECF_CENARIO", pasta.path() + "/cenario.txt"};
    test::ModuloTeste t;
    auto &ctx = *t.caixa.b.contexto;
    ctx.ECF.PastaBibliotecas = ZV_ECF_STANDINS;
    // The serial read from the printer is compared with this value, so "CX001" passes and
    // "BE0912345" does not.
    ctx.modulo.IdECF = "CX001";
    EXPECT_EQ(app::MarcaECF(ctx), 0) << "a till without a fiscal printer";
    // The brand comes from the settings: MarcaECF gave 0 before this line, and the reading below
    // goes to the Bematech library.
    ctx.settings.Gravar("ECF", "Marca", "1");
    struct Caso {
        const char *serie;
        bool confere;
    };
    for (const Caso c : {Caso{"CX001", true}, Caso{"BE0912345", false}}) {
        SCOPED_TRACE(c.serie);
        // Opening the stream truncates the file, so each pass leaves one serial in the scenario;
        // the temporary is closed before the serial is read.
        std::ofstream(pasta.path() + "/cenario.txt")
            << "diario=" << pasta.path() << "/diario.txt\n"
            << "buffer.Bematech_FI_NumeroSerieMFD=" << c.serie << "\n";
        EXPECT_EQ(app::ConfereSerieECF(ctx), c.confere);
        // The serial read is kept even when it does not match.
        EXPECT_EQ(ctx.modulo.SerieECFLida, c.serie);
    }
    std::ifstream f(pasta.path() + "/diario.txt");
    // The diary proves that the serial came from the printer's library and not from the settings.
    const std::string diario(std::istreambuf_iterator<char>(f), {});
    EXPECT_NE(diario.find("Bematech_FI_NumeroSerieMFD"), std::string::npos) << diario;
}

TEST_F(OrdemServicoTeste, PecasEServicosDaoALinhaDeServicoEAsPecas) {
    // One service and two parts, the second with a discount: 100 + 2 x 12.5 + (8 - 1) = 132.00.
    ordem("000101", {{"TROCA DE TELA", 100}}, {{"000010", 2, 12.5, 0}, {"000011", 1, 8, 1}});
    AbrirOS();
    ASSERT_TRUE(ordens("000101", [](TfrmOS &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); }));
    ASSERT_TRUE(s().cupom.Aberto());
    // The service line comes first, then the parts in the order they were stored.
    EXPECT_EQ(produtosNoCupom(),
              (std::vector<std::string>{"PRESTAC.DE SERVICO MUNICIPAL", "ARROZ 5KG", "FEIJAO 1KG"}));
    EXPECT_EQ(std::llround(s().cupomAberto.total.ToDouble() * 100), 10000 + 2500 + 700);
    ASSERT_TRUE(confirmar()) << caixa.b.Log();
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000101'"), "FECHADA");
}

TEST_F(OrdemServicoTeste, ConcluirRecusaSemSelecaoSemDAVJaFinalizadaOuVazia) {
    ordem("000101", {{"TROCA DE TELA", 100}}, {});
    ordem("000102", {}, {});
    // This order already has a number, so the missing counter row does not stop it and it can
    // reach the later check on its situation.
    ordem("000103", {{"LIMPEZA", 30}}, {}, "ABERTA", "9000000077");
    AbrirOS();
    // Without a number (the till's counter row is missing), the order is listed but not handed over.
    caixa.b.Sql("DELETE FROM SEQUENCIA");
    ASSERT_TRUE(ordens("000101", [this](TfrmOS &j) {
        EXPECT_TRUE(j.grid_venda->item(0, 1)->text().isEmpty());
        QTest::keyClick(j.grid_venda, Qt::Key_F2);
        EXPECT_TRUE(viu("O DAV desta OS não foi impresso!"));
        // Without a selection the refusal is about the selection, so that check comes before the
        // one on the number.
        j.grid_venda->clearSelection();
        QTest::keyClick(j.grid_venda, Qt::Key_F2);
        EXPECT_TRUE(viu("Favor selecionar uma ordem de serviço!"));
        // Sold at another till while listed.
        j.grid_venda->selectRow(2);
        platform::db::Query(bancos_->retaguarda(),
                            "update c000051 set situacao = 'FECHADA' where codigo = '000103'")
            .exec();
        QTest::keyClick(j.grid_venda, Qt::Key_F2);
        // F2 and F4 give the same message, so the count, 1 and then 2, is what shows that each key
        // was refused.
        EXPECT_EQ(vezes("O.S. já finalizada!"), 1);
        QTest::keyClick(j.grid_venda, Qt::Key_F4);
        EXPECT_EQ(vezes("O.S. já finalizada!"), 2);
    }));
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_FALSE(s().cupomAberto.importacao);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM"), 0);

    // Nothing to sell: the cancellation is offered (declined here).
    caixa.b.Sql("INSERT INTO SEQUENCIA (NUMERO, OS) VALUES ('1', 10)");
    // The offer to cancel is answered No, which must leave the order open and start no coupon.
    st.dialogos->respostas = {false};
    ASSERT_TRUE(ordens("000102", [](TfrmOS &j) { QTest::keyClick(j.grid_venda, Qt::Key_F2); }));
    EXPECT_TRUE(viu("Não itens ou serviços lançados para esta O.S.! Deseja fazer o cancelamento?"));
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000102'"), "ABERTA");
    EXPECT_FALSE(s().cupom.Aberto());
}

TEST_F(OrdemServicoTeste, CancelarSemServicosRegistraSoAsPecasECancelaOCupom) {
    // The service costs nothing and must not become an item. The parts make 10 + 2 x 20 = 50, the
    // value expected on the cancelled coupon.
    ordem("000101", {{"SEM CUSTO", 0}}, {{"000010", 1, 10, 0}, {"000012", 2, 20, 0}});
    AbrirOS();
    caixa.b.contexto->modulo.CodSupervisor = 7; // who the password window accepts
    // Where a stop may come, the coupon holding the order's parts is already one a restart never sells.
    std::string marca = "<sem cancelamento>";
    // Runs at the moment the printer is asked to cancel and reads the recovery tables as they
    // stand then. "1|2" means that the coupon is already marked and both parts are in it.
    st.impressora->aoCancelar = [&] {
        marca = std::to_string(caixa.n("select COALESCE(SEM_RESERVA, 0) from CUPOM_TEMP")) + "|" +
                std::to_string(caixa.n("select count(*) from CUPOM_ITEM_TEMP"));
    };
    ASSERT_TRUE(ordens("000101", [this](TfrmOS &j) {
        QTest::keyClick(j.grid_venda, Qt::Key_F4);
        EXPECT_EQ(j.grid_venda->rowCount(), 0) << "it leaves the list at once";
    }));
    // The callback holds a reference to a local variable, so it is removed before that variable
    // goes out of scope.
    st.impressora->aoCancelar = nullptr;
    EXPECT_EQ(marca, "1|2");
    EXPECT_FALSE(s().importacao.CupomNaoVendavel()) << "the next sale is sold";
    ASSERT_FALSE(st.janelas->abertas.empty());
    // The supervisor's window must be the first one opened.
    EXPECT_EQ(st.janelas->abertas.front(), "SenhaSupervisor");
    EXPECT_TRUE(viu("Confirma o cancelamento desta o.s.?"));
    EXPECT_EQ(caixa.n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(caixa.n("select QTDE_ITEM from CUPOM"), 2) << "the parts only";
    EXPECT_EQ(caixa.n("select VALOR_PRODUTO from CUPOM"), 50);
    EXPECT_EQ(caixa.n("select COD_SUP_AUT from CUPOM"), 7) << "the supervisor who authorised it";
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000101'"), "CANCELADA");
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_FALSE(s().cupomAberto.importacao);

    // Without the supervisor nothing happens.
    ordem("000102", {{"TROCA", 10}}, {});
    // The supervisor's refusal comes before any change: the order is still ABERTA afterwards.
    st.janelas->supervisorAceita = false;
    ASSERT_TRUE(ordens("000102", [](TfrmOS &j) { QTest::keyClick(j.grid_venda, Qt::Key_F4); }));
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000102'"), "ABERTA");
}

// The order's cancellation (F4 in its window) refused by the printer leaves a coupon with its parts that is
// never sold: a stop while the printer is asked, or after its refusal, resumes that coupon just as
// unsellable (F3 and CONFIRMAR refuse it) until it is cancelled; the order is never recorded sold.
TEST_F(OrdemServicoTeste, CupomDoCancelamentoRecusadoSegueSemVendaAposReinicio) {
    ordem("000101", {{"SEM CUSTO", 0}}, {{"000010", 1, 10, 0}, {"000012", 2, 20, 0}});
    AbrirOS();
    caixa.b.contexto->modulo.CodSupervisor = 7;
    st.impressora->recusaCancelamento = true;
    // -1 can be told from a row that is present but unmarked, which would read 0.
    int marcaAoCancelar = -1; // what a stop while the printer is asked leaves on the recovery row
    // Reads the mark while the request is pending, the first of the two moments at which the
    // program could stop.
    st.impressora->aoCancelar = [&] {
        marcaAoCancelar = caixa.n("select coalesce(SEM_RESERVA, 0) from CUPOM_TEMP");
    };
    ASSERT_TRUE(ordens("000101", [](TfrmOS &j) { QTest::keyClick(j.grid_venda, Qt::Key_F4); }));
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM_TEMP"), 1) << "no second coupon for the order over it";
    EXPECT_EQ(marcaAoCancelar, 1) << "a stop there would resume a coupon that sells";
    st.impressora->aoCancelar = nullptr;
    // Kept to prove that the restart resumes this same coupon and does not open a new one.
    const std::string numero = s().cupomAberto.numero;

    // Imitates a stop: the flags in memory are cleared and the screen destroyed, and the next
    // opening must recover the coupon from its CUPOM_TEMP row.
    s().cupom.ZerarFlags();
    frm.reset();
    AbrirOS();
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_EQ(s().cupomAberto.numero, numero);
    // The first way to a sale: F3 must not open the payment panel, and the display tells the
    // operator to cancel.
    tecla(Qt::Key_F3);
    EXPECT_FALSE(s().fechamento.painelAberto);
    EXPECT_EQ(s().TextoDisplayAnterior, "IMPORTAÇÃO DESFEITA! CANCELE O CUPOM (F4)");
    sale::ValoresFechamento pago;
    // The payment matches the parts exactly, 10 + 2 x 20 = 50, so the refusal cannot be due to the
    // amount.
    pago.pagamentos[0] = {"DINHEIRO", 50, 1};
    pago.totalPagar = pago.totalizador = 50;
    // The second way to a sale: confirming directly, without the panel, is refused too.
    EXPECT_FALSE(s().ConfirmarFechamento(pago, 0));
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 0) << "nothing sold";

    // With the printer accepting again, F4 ends the coupon, and it is recorded as cancelled under
    // the number it had before the restart.
    st.impressora->recusaCancelamento = false;
    tecla(Qt::Key_F4);
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 0"), 0);
    EXPECT_EQ(caixa.n("select count(*) from CUPOM where CANCELADO = 1 and NUMERO = '" + numero + "'"), 1);
    // Only FECHADA is ruled out; the test leaves open which other situation the order ends in.
    EXPECT_NE(servidorTexto("select situacao from c000051 where codigo = '000101'"), "FECHADA")
        << "never sold";
}

TEST_F(OrdemServicoTeste, CupomQueNaoAbreNoCancelamentoNaoDeixaNadaDaOrdem) {
    ordem("000101", {{"TROCA DE TELA", 100}}, {});
    AbrirOS();
    ASSERT_TRUE(ordens("000101", [this](TfrmOS &j) {
        // A fiscal printer whose coupon number cannot be read: the opening fails.
        caixa.b.contexto->principal.TipoImpressora = app::TImpressora::Fiscal;
        QTest::keyClick(j.grid_venda, Qt::Key_F4);
        // Put back before the checks, so the fiscal type lasts just for the failed opening.
        caixa.b.contexto->principal.TipoImpressora = app::TImpressora::NaoFiscal;
        EXPECT_TRUE(viu("Erro ao abrir o cupom fiscal"));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("zv::app::TfrmMsg_Operador")) {
                EXPECT_FALSE(w->isVisible());
            }
    }));
    // The failed opening must leave nothing behind, or the next sale would carry the order's
    // reference and close it.
    EXPECT_FALSE(s().cupom.Aberto());
    EXPECT_FALSE(s().cupomAberto.importacao);
    EXPECT_TRUE(v().RefDAV.empty());
    EXPECT_EQ(v().CodDAV, 0);
    EXPECT_EQ(servidorTexto("select situacao from c000051 where codigo = '000101'"), "ABERTA");
    // The next coupon typed is an ordinary sale that closes no order.
    frm->ed_barra->setFocus();
    // A barcode typed by hand starts a new coupon on the same screen; the reference must still be
    // empty after it opens.
    QTest::keyClicks(frm->ed_barra, "7891000100103");
    QTest::keyClick(frm->ed_barra, Qt::Key_Return);
    ASSERT_TRUE(s().cupom.Aberto());
    EXPECT_TRUE(v().RefDAV.empty());
}

TEST_F(OrdemServicoTeste, ImprimirGravaAposOKEReimpressaoTemNovoNumero) {
    ordem("000101", {{"TROCA DE TELA", 150}}, {{"000010", 1, 10, 0}});
    AbrirOS();
    Captura cap;
    std::string dav1;
    ASSERT_TRUE(ordens("000101", [&](TfrmOS &j) {
        dav1 = j.grid_venda->item(0, 1)->text().toStdString();
        // Replaces the window's report before the first F5. The same one serves all three prints,
        // so its numbers run 000123, 000124 and 000125.
        j.Relatorio = std::make_unique<RelatorioTeste>(cap);
        QTest::keyClick(j.grid_venda, Qt::Key_F5);
        // The list read again: the order printed.
        ASSERT_EQ(j.grid_venda->rowCount(), 1);
        EXPECT_EQ(j.grid_venda->item(0, 11)->text(), "1");
        // The first print uses the number the order was listed with; drawing a new one starts with
        // the second.
        EXPECT_EQ(j.grid_venda->item(0, 1)->text().toStdString(), dav1);
        // A second print: a new number, the first one as its previous document.
        QTest::keyClick(j.grid_venda, Qt::Key_F5);
        // A third: the second number, then the first.
        QTest::keyClick(j.grid_venda, Qt::Key_F5);
    }));
    EXPECT_TRUE(viu("Número do DAV: " + dav1));
    // The numbers printed, in order.
    std::vector<std::string> numeros, anteriores;
    for (const auto &l : cap.linhas) {
        // The number is followed by padding on the printed line, so it is trimmed before it is
        // compared with the stored one.
        if (l.starts_with("DAV: "))
            numeros.push_back(QString::fromStdString(l.substr(5)).trimmed().toStdString());
        if (l.starts_with("Nº do(s) Documento(s) Anterior(es): "))
            anteriores.push_back(l.substr(std::string("Nº do(s) Documento(s) Anterior(es): ").size()));
    }
    ASSERT_EQ(numeros.size(), 3u);
    const std::string dav2 = numeros[1], dav3 = numeros[2];
    EXPECT_EQ(numeros[0], dav1);
    EXPECT_NE(dav2, dav1);
    EXPECT_NE(dav3, dav2);
    // Two entries for three prints: the first has no previous document. The newest comes first in
    // the list.
    EXPECT_EQ(anteriores, (std::vector<std::string>{dav1, dav2 + ", " + dav1}));
    for (const auto &n : numeros)
        EXPECT_TRUE(viu("Número do DAV: " + n));
    // This stays 1 after three prints: it marks the order as printed and does not count the
    // prints.
    EXPECT_EQ(servidor("select dav_impresso from c000051 where codigo = '000101'"), 1);
    EXPECT_EQ(servidorTexto("select dav_atual from c000051 where codigo = '000101'"), dav3);
    // Stored with a plain comma, while the printed line separates the numbers with a comma and a
    // space.
    EXPECT_EQ(servidorTexto("select dav from c000051 where codigo = '000101'"), dav2 + "," + dav1);
    // Three managerial reports recorded; the listed number's DAV row got the first report's COO, the later
    // numbers have rows of their own.
    EXPECT_EQ(caixa.n("select count(*) from NAO_FISCAL where INDICE = 'RG' and DENOMINACAO = 'RG' and GRG = "
                      "'000067' and COO in ('000123', '000124', '000125')"),
              3);
    EXPECT_EQ(caixa.texto("select DESCRICAO from NAO_FISCAL"), "RELATÓRIO GERENCIAL");
    EXPECT_EQ(caixa.texto("select COO from DAV where NUMERO = '" + dav1 + "'"), "000123");
    EXPECT_EQ(caixa.texto("select COO from DAV where NUMERO = '" + dav3 + "'"), "000125");
    EXPECT_EQ(caixa.texto("select TITULO from DAV where NUMERO = '" + dav2 + "'"), "OS");
    // A row made for a reprint carries the order's full value, 150 of services and 10 of parts.
    EXPECT_EQ(caixa.n("select VALOR from DAV where NUMERO = '" + dav2 + "'"), 160);
    EXPECT_EQ(caixa.n("select count(*) from DAV"), 3);
}

// A till without a fiscal printer prints the DAV-OS on its receipt printer, counted by the next coupon
// number as the table conference is; a reprint before the next coupon shares that number and is recorded
// all the same.
TEST_F(OrdemServicoTeste, SemECFImprimeNaImpressoraDeRecibosEGravaComOProximoCupom) {
    ordem("000101", {{"TROCA DE TELA", 150}}, {{"000010", 1, 10, 0}});
    // With no coupon in the till the next number is 1, the figure expected in COO, GNF and GRG
    // below.
    caixa.b.Sql("DELETE FROM CUPOM");
    AbrirOS();
    // A printer error would be declined and leave fewer than three records, so it could not pass
    // unnoticed.
    st.dialogos->respostas = {false, false, false}; // no printer error is offered again
    std::string dav1;
    ASSERT_TRUE(ordens("000101", [&](TfrmOS &j) {
        dav1 = j.grid_venda->item(0, 1)->text().toStdString();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(j.grid_venda, Qt::Key_F5);
    }));
    for (const auto &d : st.dialogos->vistos)
        EXPECT_FALSE(d.texto.starts_with("Erro")) << d.texto;
    const auto &linhas = st.impressora->linhas;
    ASSERT_FALSE(linhas.empty());
    // The simulated printer notes the title with "C:", the other lines with "L:" and the final
    // feed as "AVANCA", which closes a report.
    EXPECT_EQ(linhas.front(), "C:DOCUMENTO AUXILIAR DE VENDA - ORDEM DE SERVIÇO");
    EXPECT_EQ(linhas.back(), "AVANCA");
    const auto impressa = [&](const std::string &l) {
        return std::find(linhas.begin(), linhas.end(), l) != linhas.end();
    };
    EXPECT_TRUE(impressa("L:DAV: " + dav1 + esp(27)));
    EXPECT_TRUE(impressa("L:001 000012 TROCA DE TELA" + esp(24)));
    EXPECT_TRUE(impressa("L:001 0000000000010 ARROZ 5KG" + esp(21)));
    EXPECT_TRUE(impressa("L:                               Total:     160,00"));
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "AVANCA"), 3) << "three reports closed";
    EXPECT_TRUE(viu("Número do DAV: " + dav1));

    const std::string dav3 = servidorTexto("select dav_atual from c000051 where codigo = '000101'");
    // The reprints drew new DAV numbers even though the coupon number they share did not move.
    EXPECT_NE(dav3, dav1);
    EXPECT_EQ(servidor("select dav_impresso from c000051 where codigo = '000101'"), 1);
    EXPECT_TRUE(viu("Número do DAV: " + dav3));
    // No coupon in the till: every report is counted as coupon 1.
    EXPECT_EQ(caixa.n("select count(*) from NAO_FISCAL where INDICE = 'RG' and COO = '1' and GNF = '1' and "
                      "GRG = '1' and ECF = '" +
                      v().IdECF + "'"),
              3);
    EXPECT_EQ(caixa.n("select count(*) from DAV where COO = '1' and TITULO = 'OS'"), 3);
    EXPECT_EQ(caixa.texto("select COO from DAV where NUMERO = '" + dav1 + "'"), "1");
    EXPECT_EQ(caixa.texto("select COO from DAV where NUMERO = '" + dav3 + "'"), "1");
}

// A refusal of the receipt printer is the printer's error offered again; declined, nothing is recorded.
TEST_F(OrdemServicoTeste, RecusaDaImpressoraDeRecibosPerguntaENaoGravaSemFechar) {
    ordem("000101", {{"TROCA DE TELA", 150}}, {});
    AbrirOS();
    const std::string pergunta = "Erro no ECF!\rMensagem: ERRO: POUCO PAPEL\rDeseja tentar outra vez?";
    struct Caso {
        const char *recusada;
        bool outraVez;
        // A running total, because the table is not emptied between cases: two declined attempts
        // leave 0, then the two accepted ones give 1 and 2.
        int relatorios; // RG rows after it
    };
    const Caso casos[] = {
        {"C:DOCUMENTO AUXILIAR DE VENDA - ORDEM DE SERVIÇO", false, 0},
        {"AVANCA", false, 0},
        {"AVANCA", true, 1},
        {"C:DOCUMENTO AUXILIAR DE VENDA - ORDEM DE SERVIÇO", true, 2},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.recusada) + (c.outraVez ? " sim" : " nao"));
        // Lines, dialogs and answers are reset for each case; the recorded reports and the order's
        // printed mark carry over.
        st.impressora->linhas.clear();
        // The refusal is for one attempt: in the cases answered Yes the second try goes through
        // and a report is recorded.
        st.impressora->recusaLinha = c.recusada;
        st.dialogos->vistos.clear();
        st.dialogos->respostas = {c.outraVez};
        ASSERT_TRUE(ordens("000101", [](TfrmOS &j) { QTest::keyClick(j.grid_venda, Qt::Key_F5); }));
        ASSERT_FALSE(st.dialogos->vistos.empty());
        EXPECT_EQ(st.dialogos->vistos.front().texto, pergunta);
        // The feed is noted even when it is refused, so "AVANCA" as last line does not prove
        // success. With the feed declined it is there, yet no report is recorded.
        EXPECT_EQ(st.impressora->linhas.back() == "AVANCA",
                  c.outraVez || std::string(c.recusada) == "AVANCA");
        EXPECT_EQ(caixa.n("select count(*) from NAO_FISCAL where INDICE = 'RG'"), c.relatorios);
        // Once a report has been recorded the mark stays at 1.
        EXPECT_EQ(servidor("select dav_impresso from c000051 where codigo = '000101'"),
                  c.relatorios > 0 ? 1 : 0);
    }
}

// A fiscal printer brand set in the settings keeps the report on the fiscal printer, receipt printer or not.
TEST_F(OrdemServicoTeste, ComMarcaDeECFOImpressoVaiAoECF) {
    CenarioBematech bematech;
    auto &ctx = *caixa.b.contexto;
    ctx.ECF.PastaBibliotecas = ZV_ECF_STANDINS;
    // The brand is set before the screen opens, and it alone decides: the printer type is not
    // changed in this test.
    ctx.settings.Gravar("ECF", "Marca", "1");
    ordem("000101", {{"TROCA DE TELA", 150}}, {});
    AbrirOS();
    ASSERT_TRUE(ordens("000101", [](TfrmOS &j) { QTest::keyClick(j.grid_venda, Qt::Key_F5); }));
    // The receipt printer got nothing; the diary below shows that the report was closed on the
    // fiscal one.
    EXPECT_TRUE(st.impressora->linhas.empty());
    const std::string diario = bematech.diario();
    EXPECT_NE(diario.find("Bematech_FI_FechaRelatorioGerencial"), std::string::npos) << diario;
    // COO, GNF and GRG are the counters of the scenario file, so the row holds what the printer
    // answered and not the till's next coupon number.
    EXPECT_EQ(caixa.n("select count(*) from NAO_FISCAL where INDICE = 'RG' and COO = '000321' and GNF = "
                      "'000045' and GRG = '000067'"),
              1);
}

TEST_F(OrdemServicoTeste, ImprimirSemOKNaoGravaNada) {
    ordem("000101", {{"TROCA DE TELA", 150}}, {});
    AbrirOS();
    // A till with neither a fiscal printer nor a receipt printer: the operator is told why.
    caixa.b.contexto->principal.TipoImpressora = app::TImpressora::SemImpressora;
    // Yes and then No: the opening is tried twice, which explains the two equal messages counted
    // below.
    st.dialogos->respostas = {true, false};
    ASSERT_TRUE(ordens("000101", [&](TfrmOS &j) { QTest::keyClick(j.grid_venda, Qt::Key_F5); }));
    caixa.b.contexto->principal.TipoImpressora = app::TImpressora::NaoFiscal;
    EXPECT_EQ(vezes("Erro no ECF!\rMensagem: Nenhuma impressora configurada para o relatório "
                    "gerencial.\rDeseja tentar outra vez?"),
              2);
    // A unit declined after the opening: the report is left and nothing is recorded either.
    Captura cap;
    // This line fails on each attempt. The prefix does not match the line of previous documents,
    // which reads "Nº do(s) Documento(s)".
    cap.resposta = [](const std::string &l) {
        return l.starts_with("Nº do Documento") ? "FIM DE PAPEL" : "OK";
    };
    st.dialogos->respostas = {false};
    ASSERT_TRUE(ordens("000101", [&](TfrmOS &j) {
        j.Relatorio = std::make_unique<RelatorioTeste>(cap);
        QTest::keyClick(j.grid_venda, Qt::Key_F5);
    }));
    EXPECT_TRUE(
        viu("Erro na impressão do relatório gerencial!\rMensagem: FIM DE PAPEL\rDeseja tentar outra vez?"));
    // The report stops at the refused line; no FECHA follows it.
    EXPECT_EQ(cap.linhas.back(), "Nº do Documento Fiscal: xxxxxx");
    // Covers both attempts, the one without a printer and the one left half way.
    EXPECT_EQ(caixa.n("select count(*) from NAO_FISCAL"), 0);
    EXPECT_EQ(servidor("select dav_impresso from c000051 where codigo = '000101'"), 0);
    EXPECT_EQ(caixa.texto("select COO from DAV"), "");
    // The operator is told a DAV number only for a report that was recorded, so no such message
    // may have appeared.
    for (const auto &d : st.dialogos->vistos)
        EXPECT_FALSE(d.texto.starts_with("Número do DAV"));
}

} // namespace
} // namespace zv::orders
