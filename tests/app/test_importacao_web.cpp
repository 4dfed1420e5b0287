/*
 * Drives the import of back-office XML files from end to end: a test writes a file into the rcv
 * folder, calls the timer's handler by hand and then looks at the database, the two folders and
 * the log. The Importacao fixture holds the seeded database and the importer, and small builders
 * put together the document text. A tick takes the next matching file in name order; a file that
 * goes through is deleted, and one that fails is moved to rcv_errors. A few tests need no fixture
 * and call the value parsers or the SQL choosers directly.
 */
#include "BancoTeste.h"

#include "app/ImportacaoWeb.h"
#include "app/Senha.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/os/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace zv::app;
using zv::platform::db::Query;
using zv::test::BancoTeste;
namespace fs = std::filesystem;

namespace {

// A till row with its required columns filled, series 1 and number 50.
std::string tillRow(int caixa) {
    // The till number goes in twice, as the tail of the token and as COD_CAIXA: for till 2,
    // '000002' and 2. ID_EMITENTE is left out of the list, so it stays NULL until an issuer is
    // imported, which EmitenteZeroNaoMudaNada relies on. The last two values are the series and
    // the number that the NFC-e tests compare against.
    return "INSERT INTO PARAMETROS (NFCE_ID_TOKEN, COD_CAIXA, IMPRESSORA_TIPO, GAVETA_TIPO, BALANCA_MODELO, "
           "BALANCA_TIMEOUT, CAIXA_ALOGIN, BALANCA_NDIGITOS, AUTORIZA_CAN_ITEM, AUTORIZA_CAN_CUPOM, "
           "CADASTRA_CHEQUE, CADASTRA_CRED, HAB_IMG_PRODUTO, HAB_LOGO, ATIVA_N_FISCAL, IDENTIFICA_VENDEDOR, "
           "TIPO_Z, ATIVA_PRE_VENDA, BALANCA_VELOCIDADE, LOCKUM_APP, FORMAS_PGTO, HAB_TEF, DANFE_COPIAS, "
           "DESC_ACRES, HAB_TOUCH, MODULO_ATIVADO, MOSTRA_BALAO_PRODUTO, PERGUNTA_IMPRESSAO, MODULO_NUMPED, "
           "MODULO_MIRVENAS_NUMBAT, SOLICITA_ID_CUPOM, TEXTO_RODAPE, TIPODANFENFCE, MODULO_TIPO, EMAIL_OP, "
           "HAB_2V_SANGRIA, AUTORIZA_DESC_ACRES, BLOCK_ESTQ_NEG, QTD_VIAS_FECHAMENTO, AUTORIZA_FECHAMENTO, "
           "FECHAMENTO_AGRUPARVENDEDOR, BALANCA_PUXA_PESO, EXIBE_ESTQ_VENDA, NFCE_SERIE, NFCE_NUMERO) VALUES "
           "('00000" +
           std::to_string(caixa) + "', " + std::to_string(caixa) +
           ", 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, '1111111111', 1, 1, '1', 1, 1, 1, 1, 1, "
           "1, 1, 'rodape', 1, '1', '0', 1, 1, 1, 1, 1, 1, 1, 1, 1, 50)";
}

// A till's database seeded as a new installation is: one counter row, the placeholder issuer, two
// tills and one product the back office already sent.
struct Importacao {
    // Members are built in this order and destroyed in reverse, so the importer, which is handed
    // the connection and the logs of b, goes away before b does.
    BancoTeste b;
    // Must stay above rcv and erros, whose initialisers read it. The folder names are appended
    // without a separator, so the path is expected to end in one.
    std::string pasta = zv::platform::os::PastaDoPrograma();
    std::string rcv = pasta + "rcv";
    std::string erros = pasta + "rcv_errors";
    std::unique_ptr<TImportacaoWeb> imp;

    Importacao() {
        // PRODUTO is the code the next new product takes: the first barcode not yet known gets 100
        // and leaves the counter at 101.
        b.Sql("INSERT INTO SEQUENCIA (NUMERO, PRODUTO, BAIXA) VALUES ('1', 100, 1)");
        b.Sql("INSERT INTO EMITENTE (CODIGO, CNPJ, COD_EMP) VALUES ('000001', '99999999999999', 1)");
        b.Sql(tillRow(1));
        b.Sql(tillRow(2));
        // A product whose barcode the import tests send again, to show that it is updated under
        // its own code 7. That code also serves as the one already taken in
        // FalhaDoBancoDesfazSoAEntradaQueFalhou.
        b.Sql("INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, PRECO_VENDA, IAT, IPPT, SITUACAO, FCP_PERCENT, "
              "SEM_GTIN) VALUES ('7', '7891000100103', 'ANTIGO', 1, '1', '1', 0, 0, 0)");
        // The target of the delete entry, a product sent with movement "2".
        b.Sql("INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, PRECO_VENDA, IAT, IPPT, SITUACAO, FCP_PERCENT, "
              "SEM_GTIN) VALUES ('8', '7890000000008', 'A EXCLUIR', 1, '1', '1', 0, 0, 0)");
        // Only rcv is made here. The errors folder is left for the importer to create, so that its
        // absence can prove that nothing failed.
        fs::create_directories(rcv);
        imp = std::make_unique<TImportacaoWeb>(*b.conexao, b.contexto->logs, pasta);
        imp->IniciarWebsync = false;
    }

    void Arquivo(const std::string &nome, const std::string &conteudo) {
        // The stream is a temporary, closed at the end of the statement, so the whole content is
        // on disk before the next tick. Binary mode keeps the bytes as given, and a file of the
        // same name is overwritten.
        std::ofstream(rcv + "/" + nome, std::ios::binary) << conteudo;
    }
    bool NoRcv(const std::string &nome) const { return fs::exists(rcv + "/" + nome); }
    // fs::exists follows links, so a link moved here counts only if its target can still be
    // reached; the test with a symlink also asks is_symlink for that reason.
    bool NosErros(const std::string &nome) const { return fs::exists(erros + "/" + nome); }

    // Gives the first column of the first row as text, with a marker when there is no row, so a
    // missing record is not mistaken for an empty value. In the queries that join columns with ||,
    // one NULL column makes the whole result NULL, so a full match also proves that every column
    // in it is filled.
    std::string Texto(const std::string &sql) {
        Query q(*b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : "<nenhuma linha>";
    }
    // With no row, stoll throws on the marker text and the test fails, instead of the count
    // passing for zero.
    long long Contar(const std::string &sql) { return std::stoll(Texto(sql)); }
};

// A document with the six sections; each argument is the inner text of one section.
std::string Sync(const std::string &produtos, const std::string &promocoes = "",
                 const std::string &clientes = "", const std::string &funcionarios = "",
                 const std::string &formas = "", const std::string &emitente = "<id>0</id>") {
    // The inner texts go in unescaped, so a test can pass character references or broken markup on
    // purpose. The default issuer has id 0, which the import ignores, so tests about other
    // sections leave the issuer and the tills alone.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sync><produtos>" + produtos +
           "</produtos><promocoes>" + promocoes + "</promocoes><clientes>" + clientes +
           "</clientes><funcionarios>" + funcionarios + "</funcionarios><formas>" + formas +
           "</formas><emitente>" + emitente + "</emitente></sync>";
}

// Movement "1" stores the product and "2" deletes it. The quantity is fixed at 3.5, which is what
// lands in ESTOQUE; other elements go in campos, after the barcode.
std::string Produto(const std::string &barra, const std::string &campos = "", const std::string &mov = "1") {
    return "<item><movimentacao>" + mov + "</movimentacao><quantidade>3.5</quantidade><produto><codbarra>" +
           barra + "</codbarra>" + campos + "</produto></item>";
}

// The two elements these tests need for a customer. The code is text so that values such as "X9"
// or "-4" can be sent as well.
std::string Cliente(const std::string &codigo, const std::string &nome) {
    return "<cliente><codigo>" + codigo + "</codigo><razao_social_nome>" + nome +
           "</razao_social_nome></cliente>";
}

} // namespace

TEST(ImportacaoWeb, RegrasDeValores) {
    struct CasoNumero {
        const char *texto;
        double valor;
        bool valido;
    };
    // Either a dot or a comma may be the decimal mark, but a text with both is refused: "1.234,5"
    // is an error, never 1234.5 or 1.234. Empty counts as zero, while a lone comma does not.
    const CasoNumero numeros[] = {
        {"12.5", 12.5, true}, {"12,5", 12.5, true},  {"", 0, true},         {"-3", -3, true},
        {" 7 ", 7, true},     {"1.234,5", 0, false}, {"1,234.5", 0, false}, {"abc", 0, false},
        {"1e3", 1000, true},  {",", 0, false},
    };
    for (const auto &c : numeros) {
        SCOPED_TRACE(c.texto);
        if (c.valido)
            EXPECT_DOUBLE_EQ(TextoXmlParaFloat(c.texto), c.valor);
        else
            EXPECT_THROW(TextoXmlParaFloat(c.texto), EImportacaoWeb);
    }

    EXPECT_EQ(TextoXmlParaInteiro("42"), 42);
    EXPECT_EQ(TextoXmlParaInteiro("-7"), -7);
    // Unlike the decimal parser, the integer one refuses an empty text. It also refuses "4.2" and
    // "12a" as a whole rather than keeping the digits at the front.
    for (const char *t : {"", "4.2", "12a", "X9"}) {
        SCOPED_TRACE(t);
        EXPECT_THROW(TextoXmlParaInteiro(t), EImportacaoWeb);
    }

    struct CasoBool {
        const char *texto;
        int valor; // -1: error
    };
    // The words are accepted in any mix of case, and a number is true when it is not zero: "2"
    // gives true and "0.0" gives false. An empty text is an error here, not false.
    const CasoBool logicos[] = {{"true", 1}, {"FALSE", 0}, {"True", 1}, {"0", 0},
                                {"2", 1},    {"0.0", 0},   {"", -1},    {"sim", -1}};
    for (const auto &c : logicos) {
        SCOPED_TRACE(c.texto);
        if (c.valor < 0)
            EXPECT_THROW(TextoXmlParaBooleano(c.texto), EImportacaoWeb);
        else
            EXPECT_EQ(TextoXmlParaBooleano(c.texto), c.valor == 1);
    }

    // The offset is applied and the result is in UTC: 22:30 at -03:00 plus three hours is 01:30 on
    // the next day, so the date changes too.
    const QDateTime d = TextoXmlParaDataHora("2026-03-01T22:30:00-03:00");
    EXPECT_EQ(d.toString(Qt::ISODate).toStdString(), "2026-03-02T01:30:00Z");
    EXPECT_THROW(TextoXmlParaDataHora("01/03/2026"), EImportacaoWeb);
}

TEST(ImportacaoWeb, ValorFilhoXmlPorNomeOuPosicao) {
    Importacao t;
    // Exercised through a product: a missing name and an empty unit take their defaults.
    t.Arquivo("RECV1.xml", Sync(Produto("111", "<nome></nome><unidade/><preco_venda>2</preco_venda>")));
    EXPECT_TRUE(t.imp->tmrWebTimer());
    // CFOP, CSOSN and CST are not in the file at all and still come out filled, so the defaults
    // cover absent elements as well as empty ones. CST is compared as text, which keeps the
    // leading zero of 040.
    EXPECT_EQ(t.Texto("SELECT NOME || '|' || UNIDADE || '|' || CFOP || '|' || CSOSN || '|' || CST "
                      "FROM ESTOQUE WHERE COD_BARRA = '111'"),
              "SEM NOME|UN|5102|102|040");
}

TEST(ImportacaoWeb, ImportaCadaTipoDeRegistroEApagaOArquivo) {
    Importacao t;
    // One entry for each path a product can take: a known barcode, a new one, a delete that finds
    // its product, and a delete of a barcode that is not there, which must pass without an error.
    const std::string produtos =
        Produto("7891000100103", "<nome>CAFE 500G</nome><preco_venda>12.5</preco_venda><ncm>09012100</ncm>"
                                 "<aliquota>18,00</aliquota>") +
        Produto("7891000200200", "<nome>AÇÚCAR</nome><preco_venda>4,99</preco_venda><unidade>KG</unidade>"
                                 "<cest>1234567</cest>") +
        Produto("7890000000008", "", "2") + Produto("7899999999999", "", "2");
    // Promotion 13 sends the same dates as 12 but is marked open-ended, so its dates must be
    // discarded. It also has no entrada element, which is accepted.
    const std::string promocoes =
        "<p><id>12</id><descricao>LEVE 3</descricao><tipo>1</tipo><tipo_entrada>2</tipo_entrada>"
        "<entrada>7891000100103</entrada><tipo_desconto>1</tipo_desconto><desconto>10.5</desconto>"
        "<data_inicio>2026-03-01T08:00:00-03:00</data_inicio><data_fim>2026-03-31T22:00:00-03:00</data_fim>"
        "<data_indeterminada>false</data_indeterminada></p>"
        "<p><id>13</id><descricao>SEMPRE</descricao><tipo>2</tipo><tipo_entrada>1</tipo_entrada>"
        "<tipo_desconto>2</tipo_desconto><desconto>1</desconto>"
        "<data_inicio>2026-03-01T08:00:00-03:00</data_inicio><data_fim>2026-03-31T22:00:00-03:00</data_fim>"
        "<data_indeterminada>TRUE</data_indeterminada></p>";
    const std::string clientes = "<c><codigo>5</codigo><razao_social_nome>MARIA D'AVILA</razao_social_nome>"
                                 "<cpf_cnpj>52998224725</cpf_cnpj><uf>RJ</uf></c>";
    const std::string funcionarios = "<f><id>9</id><funcionario_loginpdv>JOAO</funcionario_loginpdv>"
                                     "<funcionario_senhapdv>1234</funcionario_senhapdv></f>";
    const std::string formas = "<f><id>3</id><forma>3</forma><finalizadora>CARTAO CREDITO</finalizadora></f>"
                               "<f><id>1</id><forma>1</forma><finalizadora>DINHEIRO</finalizadora></f>";
    // The series sent, 2, differs from the tills' series 1, and the number 1 is lower than their
    // 50. That pair checks that a change of series allows the number to go down.
    const std::string emitente = "<id>000002</id><cnpj>11222333000181</cnpj><ie>12345678</ie>"
                                 "<razao_social>LOJA LTDA</razao_social><nome_fantasia>LOJA</nome_fantasia>"
                                 "<numero>100</numero><crt>1</crt><nfce_serie>2</nfce_serie>"
                                 "<nfce_numero>1</nfce_numero>";
    t.Arquivo("RECV20260301.xml", Sync(produtos, promocoes, clientes, funcionarios, formas, emitente));

    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_FALSE(t.NoRcv("RECV20260301.xml"));
    // The folder not existing is stronger than its being empty: the importer never had to set a
    // file aside.
    EXPECT_FALSE(fs::exists(t.erros));
    EXPECT_EQ(t.b.Log(), "");

    // Products: the known barcode keeps its code, the new one takes the counter, which moves on.
    EXPECT_EQ(
        t.Texto("SELECT CODIGO || '|' || NOME || '|' || PRECO_VENDA || '|' || NCM || '|' || ALIQUOTA || "
                "'|' || ESTOQUE || '|' || IAT || ST FROM ESTOQUE WHERE COD_BARRA = '7891000100103'"),
        "7|CAFE 500G|12.500|09012100|18.00|3.5000|10");
    EXPECT_EQ(t.Texto("SELECT CODIGO || '|' || NOME || '|' || UNIDADE || '|' || CEST FROM ESTOQUE "
                      "WHERE COD_BARRA = '7891000200200'"),
              "100|AÇÚCAR|KG|1234567");
    // Only the one new barcode used a number. The update and the two deletes left the counter
    // alone, so it moved from 100 to 101.
    EXPECT_EQ(t.Contar("SELECT PRODUTO FROM SEQUENCIA"), 101);
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM ESTOQUE WHERE COD_BARRA = '7890000000008'"), 0);
    // Two seeded products, plus one inserted, minus one deleted.
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM ESTOQUE"), 2);

    // Promotions: dates in UTC; an open-ended one spans 1999 to 2999.
    EXPECT_EQ(
        t.Texto("SELECT DESCRICAO || '|' || TIPO || TIPO_ENTRADA || TIPO_DESC || '|' || DESCONTO || '|' || "
                "ATIVO || '|' || DATA_INICIO || '|' || DATA_FIM FROM PROMOCAO WHERE CODIGO = '12'"),
        "LEVE 3|121|10.500|1|2026-03-01 11:00:00.0000|2026-04-01 01:00:00.0000");
    // Both ends are replaced, although the entry carried dates for March 2026.
    EXPECT_EQ(t.Texto("SELECT DATA_INICIO || '|' || DATA_FIM FROM PROMOCAO WHERE CODIGO = '13'"),
              "1999-01-01 02:00:00.0000|2999-01-01 02:00:00.0000");

    // The apostrophe in the name must survive the way into the database. The city was not sent and
    // takes its default.
    EXPECT_EQ(t.Texto("SELECT NOME || '|' || CPF || '|' || CIDADE || '|' || UF || '|' || EX FROM CLIENTE "
                      "WHERE CODIGO = 5"),
              "MARIA D'AVILA|52998224725|RIO DE JANEIRO|RJ|0");

    // Users: supervisors with a hashed password.
    EXPECT_EQ(
        t.Texto("SELECT INFO1 || '|' || INFO4 || '|' || INFO3 || '|' || SITUACAO FROM ADM WHERE CODIGO = 9"),
        "JOAO|JOAO|4|1");
    // The stored hash is checked through SenhaConfere instead of against a fixed text, and is kept
    // for comparison after the second import below.
    const std::string hash = t.Texto("SELECT INFO2 FROM ADM WHERE CODIGO = 9");
    EXPECT_TRUE(SenhaConfere(hash, "1234")) << hash;

    // TIPO is one less than the forma sent: 3 is stored as 2, and 1 as 0.
    EXPECT_EQ(t.Contar("SELECT TIPO FROM FORMAS WHERE CODIGO = '3'"), 2);
    EXPECT_EQ(t.Contar("SELECT TIPO FROM FORMAS WHERE CODIGO = '1'"), 0);

    // The issuer replaces the placeholder; every till takes its id and series. The number of the new
    // series is the one sent.
    EXPECT_EQ(
        t.Texto("SELECT CNPJ || '|' || FILIAL || '|' || FANTASIA || '|' || NUMERO || '|' || ENDERECO_NUMERO "
                "|| '|' || COD_MUNICIPIO_IBGE || '|' || COD_EMP || '|' || CRT FROM EMITENTE"),
        "11222333000181|LOJA LTDA|LOJA|100|100|3304557|1|1");
    // With the values read above, a single row shows that the seeded issuer was replaced and not
    // joined by a second one, even though the id changed from 000001 to 000002.
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM EMITENTE"), 1);
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM PARAMETROS WHERE ID_EMITENTE = '000002' AND NFCE_SERIE = 2 AND "
                       "NFCE_NUMERO = 1"),
              2);

    // The same file again: an unchanged password keeps its hash, nothing is duplicated.
    t.Arquivo("RECV20260302.xml", Sync(produtos, promocoes, clientes, funcionarios, formas, emitente));
    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_EQ(t.Texto("SELECT INFO2 FROM ADM WHERE CODIGO = 9"), hash);
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM ESTOQUE"), 2);
    // The barcode that was new in the first file is now known, so it is updated under code 100 and
    // the counter does not move. The two deletes find nothing and do no harm.
    EXPECT_EQ(t.Contar("SELECT PRODUTO FROM SEQUENCIA"), 101);
}

// Within the same series the number only goes up, and each till is decided by itself: 50 rises to
// the 120 sent, while 900 stays, since going back would repeat numbers already past.
TEST(ImportacaoWeb, NumeroDaNFCeNaoVoltaNaMesmaSerie) {
    Importacao t;
    t.b.Sql("UPDATE PARAMETROS SET NFCE_NUMERO = 900 WHERE COD_CAIXA = 2");
    t.Arquivo("RECV1.xml",
              Sync("", "", "", "", "", "<id>3</id><nfce_serie>1</nfce_serie><nfce_numero>120</nfce_numero>"));
    t.imp->tmrWebTimer();
    EXPECT_EQ(t.Contar("SELECT NFCE_NUMERO FROM PARAMETROS WHERE COD_CAIXA = 1"), 120);
    EXPECT_EQ(t.Contar("SELECT NFCE_NUMERO FROM PARAMETROS WHERE COD_CAIXA = 2"), 900);
}

TEST(ImportacaoWeb, EmitenteZeroNaoMudaNada) {
    Importacao t;
    // The CNPJ and the series are filled in on purpose: id 0 alone must be enough to skip the
    // whole section. The file still counts as imported and is deleted.
    t.Arquivo("RECV1.xml", Sync("", "", "", "", "", "<id>0</id><cnpj>1</cnpj><nfce_serie>9</nfce_serie>"));
    t.imp->tmrWebTimer();
    EXPECT_FALSE(t.NoRcv("RECV1.xml"));
    EXPECT_EQ(t.Texto("SELECT CNPJ FROM EMITENTE"), "99999999999999");
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM PARAMETROS WHERE NFCE_SERIE = 1 AND ID_EMITENTE IS NULL"), 2);
}

TEST(ImportacaoWeb, ArquivoComErroVaiParaRcvErrorsEOsSeguintesContinuam) {
    Importacao t;
    // The bad code is in the second of three customers, so the test can tell what came before it,
    // the failing entry itself, and what comes after.
    t.Arquivo("RECV1.xml",
              Sync(Produto("555"), "", Cliente("1", "ANA") + Cliente("X9", "BIA") + Cliente("3", "CAIO")));
    t.Arquivo("RECV2.xml", Sync("", "", Cliente("4", "DANI")));

    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_FALSE(t.NoRcv("RECV1.xml"));
    EXPECT_TRUE(t.NosErros("RECV1.xml"));
    const std::string log = t.b.Log();
    EXPECT_NE(log.find("Erro ao receber dados do WEB modulo: 'X9' não é um número inteiro válido. Passo: "
                       "LeituraClientes. Registro: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Campo: CODIGO. Valor: X9"), std::string::npos) << log;
    EXPECT_NE(log.find("Campo: NOME. Valor: BIA"), std::string::npos) << log;
    // What came before the bad entry stays.
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM ESTOQUE WHERE COD_BARRA = '555'"), 1);
    EXPECT_EQ(t.Texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 1"), "ANA");
    // The customer after the bad one is not read: a malformed value ends the file at that entry,
    // while the entries already stored are kept.
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM CLIENTE WHERE CODIGO = 3"), 0);

    // The next tick takes the next file.
    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_FALSE(t.NoRcv("RECV2.xml"));
    EXPECT_EQ(t.Texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 4"), "DANI");

    // The same name failing again is kept beside the first one, not left in rcv.
    t.Arquivo("RECV1.xml", "<sync>");
    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_FALSE(t.NoRcv("RECV1.xml"));
    // The suffix goes before the extension, so the first RECV1.xml in the errors folder is not
    // overwritten.
    EXPECT_TRUE(t.NosErros("RECV1_1.xml"));
}

TEST(ImportacaoWeb, FalhaEmUsuarioNaoGravaASenhaNoLog) {
    Importacao t;
    // The id is what fails, but the error writes out the fields of the record, password included.
    // That listing is where INFO2 has to be masked.
    t.Arquivo("RECV1.xml", Sync("", "", "",
                                "<f><id>abc</id><funcionario_loginpdv>ZE</funcionario_loginpdv>"
                                "<funcionario_senhapdv>segredo99</funcionario_senhapdv></f>"));
    t.imp->tmrWebTimer();
    const std::string log = t.b.Log();
    EXPECT_NE(log.find("Passo: LeituraFuncionarios"), std::string::npos) << log;
    EXPECT_NE(log.find("Campo: INFO2. Valor: ******"), std::string::npos) << log;
    // Searches the whole log, so the password may not turn up in any other line either.
    EXPECT_EQ(log.find("segredo99"), std::string::npos) << log;
}

TEST(ImportacaoWeb, ErrosDoArquivo) {
    struct Caso {
        const char *nome;
        std::string conteudo;
        const char *passo;
        const char *mensagem;
    };
    // Each case breaks one rule and names the step expected in the log. The barcode has 16
    // characters against a limit of 15. Empty sections are accepted, so the file with only
    // produtos and promocoes gets as far as the third step, LeituraClientes. The wrong root fails
    // before any step starts, so its step is empty.
    const Caso casos[] = {
        {"codigo longo", Sync(Produto("1234567890123456")), "LeituraProdutos",
         "O valor \"1234567890123456\" do campo COD_BARRA excede o tamanho de 15 caracteres"},
        {"sem codigo de barras", Sync(Produto("")), "LeituraProdutos", "Produto sem código de barras"},
        {"milhar", Sync(Produto("1", "<preco_venda>1.234,50</preco_venda>")), "LeituraProdutos",
         "'1.234,50' não é um valor numérico válido"},
        {"sem secao", "<sync><produtos/><promocoes/></sync>", "LeituraClientes",
         "Seção \"clientes\" não encontrada no arquivo"},
        {"booleano",
         Sync("", "<p><id>1</id><tipo>1</tipo><tipo_entrada>1</tipo_entrada><tipo_desconto>1"
                  "</tipo_desconto><data_indeterminada>talvez</data_indeterminada></p>"),
         "LeituraPromocoes", "'talvez' não é um valor lógico válido"},
        {"raiz", "<outro/>", "", "Elemento \"sync\" não encontrado no arquivo"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // A new database and folder for each case, so the log and the product count can only come
        // from the file under test.
        Importacao t;
        t.Arquivo("RECV1.xml", c.conteudo);
        EXPECT_TRUE(t.imp->tmrWebTimer());
        EXPECT_TRUE(t.NosErros("RECV1.xml"));
        const std::string log = t.b.Log();
        // The message, the step and the start of the record are matched as one text, which also
        // fixes their order in the line.
        EXPECT_NE(log.find(std::string(c.mensagem) + ". Passo: " + c.passo + ". Registro:"),
                  std::string::npos)
            << log;
        EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM ESTOQUE"), 2);
    }
}

TEST(ImportacaoWeb, EscolhaDoArquivo) {
    Importacao t;
    EXPECT_EQ(t.imp->ProximoArquivo(), "");
    EXPECT_TRUE(t.imp->tmrWebTimer()); // no file: nothing happens, the timer keeps ticking

    // None of these qualifies: the prefix must be RECV in capitals at the very start, and the name
    // must end in the xml extension. A name such as RECV4.xml.tmp can therefore sit in rcv without
    // being picked up.
    t.Arquivo("recv1.xml", Sync(Produto("1")));
    t.Arquivo("RECV2.txt", Sync(Produto("2")));
    t.Arquivo("XRECV3.xml", Sync(Produto("3")));
    t.Arquivo("RECV4.xml.tmp", Sync(Produto("4")));
    EXPECT_EQ(t.imp->ProximoArquivo(), "");

    // Written in the reverse of the expected order, to show that the choice goes by name and not
    // by age. The extension is accepted in capitals, unlike the prefix.
    t.Arquivo("RECV_b.XML", Sync(Produto("6")));
    t.Arquivo("RECV_a.xml", Sync(Produto("5")));
    EXPECT_EQ(t.imp->ProximoArquivo(), t.rcv + "/RECV_a.xml");
    t.imp->tmrWebTimer();
    EXPECT_EQ(t.imp->ProximoArquivo(), t.rcv + "/RECV_b.XML");
    t.imp->tmrWebTimer();
    EXPECT_EQ(t.imp->ProximoArquivo(), "");
    // A file that does not match is left where it is, neither deleted nor moved to the errors
    // folder.
    EXPECT_TRUE(t.NoRcv("recv1.xml"));
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM ESTOQUE WHERE COD_BARRA IN ('5', '6')"), 2);
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM ESTOQUE WHERE COD_BARRA IN ('1', '2', '3', '4')"), 0);
}

TEST(ImportacaoWeb, FalhaDoBancoDesfazSoAEntradaQueFalhou) {
    Importacao t;
    // The counter points at a code already taken: the second new product cannot be inserted.
    t.b.Sql("UPDATE SEQUENCIA SET PRODUTO = 6");
    // Product 201 takes code 6 and the counter goes to 7. Product 202 would then take 7, which the
    // seeded product holds, so its insert fails and 203 is never reached.
    t.Arquivo("RECV1.xml", Sync(Produto("201", "<nome>PRIMEIRO</nome>") + Produto("202") + Produto("203")));
    t.imp->tmrWebTimer();
    EXPECT_TRUE(t.NosErros("RECV1.xml"));
    EXPECT_EQ(t.Texto("SELECT CODIGO || NOME FROM ESTOQUE WHERE COD_BARRA = '201'"), "6PRIMEIRO");
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM ESTOQUE WHERE COD_BARRA IN ('202', '203')"), 0);
    // The counter stays where the last good entry left it: the failed product neither uses up a
    // number nor undoes the step made for 201.
    EXPECT_EQ(t.Contar("SELECT PRODUTO FROM SEQUENCIA"), 7);
    EXPECT_NE(t.b.Log().find("Campo: CODIGO. Valor: 7"), std::string::npos) << t.b.Log();
}

TEST(ImportacaoWeb, CadaEntradaAbreEDesfazConformeOBanco) {
    using zv::platform::db::Dialeto;
    struct Caso {
        Dialeto dialeto;
        const char *inicio;
        const char *desfaz;
    };
    const Caso casos[] = {
        {Dialeto::Firebird, "SAVEPOINT ZV_ENTRADA", "ROLLBACK TO SAVEPOINT ZV_ENTRADA"},
        {Dialeto::MySql, "SAVEPOINT ZV_ENTRADA", "ROLLBACK TO SAVEPOINT ZV_ENTRADA"},
        // SQL Server names a save point of the open transaction; it has no SAVEPOINT statement.
        {Dialeto::SqlServer, "SAVE TRANSACTION ZV_ENTRADA", "ROLLBACK TRANSACTION ZV_ENTRADA"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(zv::platform::db::NomeDialeto(c.dialeto));
        // These choosers are static and return plain text, so all the dialects can be checked
        // without a server. The comparison is by content, not by pointer. Both statements must use
        // the same name, or the rollback would not find its save point.
        EXPECT_STREQ(TImportacaoWeb::SqlInicioEntrada(c.dialeto), c.inicio);
        EXPECT_STREQ(TImportacaoWeb::SqlDesfazEntrada(c.dialeto), c.desfaz);
    }
}

TEST(ImportacaoWeb, UsuarioLevaASenhaDoModuloDePedidosEASegueQuandoMuda) {
    Importacao t;
    auto funcionario = [](const char *senha) {
        return std::string("<f><id>9</id><funcionario_loginpdv>JOAO</funcionario_loginpdv>"
                           "<funcionario_senhapdv>") +
               senha + "</funcionario_senhapdv></f>";
    };
    t.Arquivo("RECV20260301.xml", Sync("", "", "", funcionario("1234")));
    EXPECT_TRUE(t.imp->tmrWebTimer());
    // The MD5 of "1234" is written out, so this check does not lean on Md5Hex, which the check
    // after the password change uses.
    EXPECT_EQ(t.Texto("SELECT SENHA_MD5 FROM ADM WHERE CODIGO = 9"), "81dc9bdb52d04dc20036dbd8313ed055");

    // The back office changes the password: both forms follow it.
    t.Arquivo("RECV20260302.xml", Sync("", "", "", funcionario("5678")));
    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_EQ(t.Texto("SELECT SENHA_MD5 FROM ADM WHERE CODIGO = 9"), Md5Hex("5678"));
    EXPECT_TRUE(SenhaConfere(t.Texto("SELECT INFO2 FROM ADM WHERE CODIGO = 9"), "5678"));
    EXPECT_EQ(t.b.Log().find("5678"), std::string::npos);
}

// The level the back office gives a user is kept ("4" supervisor, any other an operator); a file without
// it keeps the rule that an imported user is a supervisor.
TEST(ImportacaoWeb, NivelDoUsuarioComoOArquivoDiz) {
    Importacao t;
    // nivel is a whole element and not just its value, so passing an empty text leaves the tag out
    // of the file entirely, which is the case of user 11.
    const auto funcionario = [](const char *id, const char *login, const char *nivel) {
        return std::string("<f><id>") + id + "</id><funcionario_loginpdv>" + login +
               "</funcionario_loginpdv><funcionario_senhapdv>1234</funcionario_senhapdv>" + nivel + "</f>";
    };
    t.Arquivo("RECV1.xml",
              Sync("", "", "",
                   funcionario("9", "CAIXA", "<funcionario_nivelpdv>1</funcionario_nivelpdv>") +
                       funcionario("10", "GERENTE", "<funcionario_nivelpdv>4</funcionario_nivelpdv>") +
                       funcionario("11", "ANTIGO", "")));
    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_FALSE(t.NosErros("RECV1.xml")) << t.b.Log();
    EXPECT_EQ(t.Texto("SELECT INFO3 FROM ADM WHERE CODIGO = 9"), "1");
    EXPECT_EQ(t.Texto("SELECT INFO3 FROM ADM WHERE CODIGO = 10"), "4");
    EXPECT_EQ(t.Texto("SELECT INFO3 FROM ADM WHERE CODIGO = 11"), "4");

    // The back office makes the cashier a supervisor, and the other way round.
    t.Arquivo("RECV2.xml",
              Sync("", "", "",
                   funcionario("9", "CAIXA", "<funcionario_nivelpdv>4</funcionario_nivelpdv>") +
                       funcionario("10", "GERENTE", "<funcionario_nivelpdv>1</funcionario_nivelpdv>")));
    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_EQ(t.Texto("SELECT INFO3 FROM ADM WHERE CODIGO = 9"), "4");
    EXPECT_EQ(t.Texto("SELECT INFO3 FROM ADM WHERE CODIGO = 10"), "1");

    // A level that is not a whole number fails the file, naming the step.
    t.Arquivo(
        "RECV3.xml",
        Sync("", "", "", funcionario("12", "ZE", "<funcionario_nivelpdv>chefe</funcionario_nivelpdv>")));
    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_TRUE(t.NosErros("RECV3.xml"));
    EXPECT_NE(t.b.Log().find("'chefe' não é um número inteiro válido. Passo: LeituraFuncionarios"),
              std::string::npos)
        << t.b.Log();
}

TEST(ImportacaoWeb, NumeroForaDaFaixaOuNegativoRecusaSoAEntradaENomeiaArquivoEntradaECampo) {
    Importacao t;
    // Three prices and three customer codes, where only the last of each is acceptable. 1e308 is a
    // valid number for the parser but does not fit the field, so it is refused at a later point
    // than a malformed text would be.
    t.Arquivo("RECV1.xml", Sync(Produto("111", "<preco_venda>1e308</preco_venda>") +
                                    Produto("222", "<preco_venda>-1</preco_venda>") +
                                    Produto("333", "<preco_venda>2,5</preco_venda>"),
                                "",
                                Cliente("999999999999999999", "GRANDE") + Cliente("-4", "NEGATIVO") +
                                    Cliente("6", "CERTO")));

    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_FALSE(t.NoRcv("RECV1.xml"));
    // Unlike a malformed value, a value out of range or negative costs only its own entry: the
    // rest is imported and the file is deleted as a good one.
    EXPECT_FALSE(t.NosErros("RECV1.xml"));
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM ESTOQUE WHERE COD_BARRA IN ('111', '222')"), 0);
    EXPECT_EQ(t.Texto("SELECT PRECO_VENDA FROM ESTOQUE WHERE COD_BARRA = '333'"), "2.5");
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM CLIENTE"), 1);
    EXPECT_EQ(t.Texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 6"), "CERTO");
    // Entries are counted from 1 and the count starts again in each section, so the first customer
    // is entry 1 although three products came before it.
    const std::string log = t.b.Log();
    for (
        const char *linha :
        {"arquivo RECV1.xml, passo LeituraProdutos, entrada 1: campo PRECO_VENDA: o valor 1e308 está fora da "
         "faixa do campo",
         "arquivo RECV1.xml, passo LeituraProdutos, entrada 2: campo PRECO_VENDA: o valor -1 é negativo",
         "arquivo RECV1.xml, passo LeituraClientes, entrada 1: campo CODIGO: o valor 999999999999999999 está "
         "fora da faixa do campo",
         "arquivo RECV1.xml, passo LeituraClientes, entrada 2: campo CODIGO: o valor -4 é negativo"})
        EXPECT_NE(log.find(linha), std::string::npos) << linha << "\n" << log;
}

TEST(ImportacaoWeb, QuebrasTabulacoesEInversoresDeDirecaoViramUmEspaco) {
    Importacao t;
    // The line break is sent as character references, since an XML parser turns a raw CR LF into a
    // single LF. The bytes E2 80 AE and E2 81 A6 are the direction controls U+202E and U+2066. The
    // literal is split before 500G because the compiler would otherwise read the 5 as part of the
    // hex escape.
    t.Arquivo("RECV1.xml", Sync(Produto("444", "<nome>CAFE&#13;&#10;EXTRA\tFORTE \xE2\x80\xAE"
                                               "500G</nome>"),
                                "", Cliente("7", "ANA\xE2\x81\xA6 MARIA")));
    EXPECT_TRUE(t.imp->tmrWebTimer());
    // A run of such characters gives one space, not one each: CR and LF together become a single
    // space, and so does the ordinary space followed by the direction control.
    EXPECT_EQ(t.Texto("SELECT NOME FROM ESTOQUE WHERE COD_BARRA = '444'"), "CAFE EXTRA FORTE 500G");
    EXPECT_EQ(t.Texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 7"), "ANA MARIA");
}

TEST(ImportacaoWeb, ValorHostilNaoForjaLinhasNoLogEAFalhaNomeiaOArquivo) {
    Importacao t;
    // Once parsed, the reference is a real line break, and what follows it looks like a log entry
    // of its own. The code is not a number either, so the whole value ends up in the error text.
    const std::string forjado = "X&#10;[01/01/2030 00:00:00] : Login do operador GERENTE autorizado";
    t.Arquivo("RECV1.xml", Sync("", "", Cliente(forjado, std::string(10000, 'N'))));
    t.imp->tmrWebTimer();
    const std::string log = t.b.Log();
    EXPECT_EQ(log.find("\n[01/01/2030"), std::string::npos) << log;
    EXPECT_NE(log.find("[RECV1.xml] Erro ao receber dados do WEB modulo: "), std::string::npos) << log;
    EXPECT_NE(log.find("Campo: NOME. Valor: NNN"), std::string::npos);
    // The name alone has 10000 characters, so the log can only stay under this size if long values
    // are cut.
    EXPECT_LT(log.size(), 3000u);
    // Walks the log line by line on CR LF. Every line must open with a bracket, and those that
    // show a field or a record must carry the file's name, so that no part of a value can stand as
    // a line without its origin.
    for (size_t ini = 0, fim; (fim = log.find("\r\n", ini)) != std::string::npos; ini = fim + 2) {
        const std::string linha = log.substr(ini, fim - ini);
        EXPECT_TRUE(linha.starts_with("[")) << linha;
        if (linha.find("Valor: ") != std::string::npos || linha.find("Registro:") != std::string::npos) {
            EXPECT_NE(linha.find("] : [RECV1.xml] "), std::string::npos) << linha;
        }
    }
}

TEST(ImportacaoWeb, SoArquivosComunsSaoLidosOsOutrosSaoAfastadosUmaVez) {
    Importacao t;
    // The link's target lies outside rcv and holds a valid customer 8, so following the link would
    // show up in the CLIENTE table.
    const fs::path fora = fs::path(t.b.pasta()) / "fora.xml";
    std::ofstream(fora) << Sync("", "", Cliente("8", "DE FORA"));
    fs::create_symlink(fora, t.rcv + "/RECV1.xml");
    // Opening a pipe that has no writer for reading would block, so the importer has to look at
    // the type before it opens anything.
    ASSERT_EQ(mkfifo((t.rcv + "/RECV2.xml").c_str(), 0600), 0);
    fs::create_directory(t.rcv + "/RECV3.xml");
    t.Arquivo("RECV4.xml", Sync("", "", Cliente("9", "COMUM")));

    // Three ticks for four names: the entries that are not ordinary files do not cost a tick each,
    // and RECV4.xml is still reached.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM CLIENTE WHERE CODIGO = 8"), 0);
    EXPECT_EQ(t.Texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 9"), "COMUM");
    // Setting the link aside must act on the link itself and leave its target in place.
    EXPECT_TRUE(fs::exists(fora));
    const std::string log = t.b.Log();
    for (const char *linha : {"RECV1.xml é um link", "RECV2.xml é um pipe", "RECV3.xml é uma pasta"}) {
        const auto p = log.find(linha);
        EXPECT_NE(p, std::string::npos) << linha << "\n" << log;
        // Searches again just past the first match, so a warning repeated on a later tick would be
        // caught.
        EXPECT_EQ(log.find(linha, p + 1), std::string::npos) << linha; // once
    }
    for (const char *nome : {"RECV1.xml", "RECV2.xml", "RECV3.xml"}) {
        // symlink_status looks at the name itself, so a link left behind in rcv would be seen even
        // if its target were gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(t.rcv + "/" + nome))) << nome;
        EXPECT_TRUE(t.NosErros(nome) || fs::is_symlink(t.erros + "/" + nome)) << nome;
    }
}

TEST(ImportacaoWeb, SecoesEmQualquerOrdemTomamAPrimeiraDeCadaNome) {
    Importacao t;
    // The issuer first, the sections backwards, a second "clientes" that is not read.
    t.Arquivo("RECV1.xml",
              "<?xml version=\"1.0\"?>\n<sync><emitente><id>4</id><cnpj>11222333000181</cnpj>"
              "<nfce_serie>1</nfce_serie><nfce_numero>60</nfce_numero></emitente><!-- x -->"
              "<formas><f><id>3</id><forma>2</forma><finalizadora>CHEQUE</finalizadora></f></formas>"
              "<funcionarios/><clientes>" +
                  Cliente("5", "PRIMEIRA") + "</clientes><promocoes/><clientes>" + Cliente("6", "SEGUNDA") +
                  "</clientes><produtos>" + Produto("901", "<nome>ULTIMO</nome>") + "</produtos></sync>");
    // An empty element such as <promocoes/> counts as a present section, and the XML comment
    // between sections is skipped. Only a section missing altogether would fail the file.
    EXPECT_TRUE(t.imp->tmrWebTimer());
    EXPECT_FALSE(t.NoRcv("RECV1.xml"));
    EXPECT_FALSE(t.NosErros("RECV1.xml"));
    EXPECT_EQ(t.Texto("SELECT NOME FROM ESTOQUE WHERE COD_BARRA = '901'"), "ULTIMO");
    EXPECT_EQ(t.Texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 5"), "PRIMEIRA");
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM CLIENTE WHERE CODIGO = 6"), 0);
    EXPECT_EQ(t.Texto("SELECT FORMA_PGTO FROM FORMAS WHERE CODIGO = '3'"), "CHEQUE");
    EXPECT_EQ(t.Texto("SELECT CNPJ FROM EMITENTE"), "11222333000181");
    // The series is still 1 and 60 is above the seeded 50, so both tills take the number.
    EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM PARAMETROS WHERE NFCE_NUMERO = 60"), 2);
}

// The file is read as a stream, but a break anywhere in it, even after the last section, still leaves
// every table as it was.
TEST(ImportacaoWeb, ArquivoQuebradoEmQualquerPontoNaoImportaNada) {
    const std::string inteiro = Sync(Produto("902") + Produto("903"), "", Cliente("7", "ANA"));
    // The breaks are an element after the root, a cut end, a customer never closed, a bare
    // ampersand and an empty file. Cutting 10 characters takes </sync> and the last three of
    // </emitente>, so all the products and customers are complete before the break.
    const std::string casos[] = {
        inteiro + "<sobra/>",
        inteiro.substr(0, inteiro.size() - 10),
        Sync(Produto("902"), "", Cliente("7", "ANA") + "<cliente><codigo>8</codigo>"),
        Sync(Produto("902"), "", Cliente("7", "A&B")),
        "",
    };
    for (const auto &conteudo : casos) {
        // The trace shows the last 60 characters of the document. The test on the size keeps the
        // unsigned subtraction from wrapping around on shorter texts, such as the empty one.
        SCOPED_TRACE(conteudo.substr(conteudo.size() > 60 ? conteudo.size() - 60 : 0));
        Importacao t;
        t.Arquivo("RECV1.xml", conteudo);
        EXPECT_TRUE(t.imp->tmrWebTimer());
        EXPECT_TRUE(t.NosErros("RECV1.xml"));
        EXPECT_NE(t.b.Log().find("Erro ao receber dados do WEB modulo: Arquivo XML inválido: "),
                  std::string::npos)
            << t.b.Log();
        // Not even the complete entries before the break are stored, in contrast to a well-formed
        // file with a bad value, which keeps what came before the error.
        EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM ESTOQUE"), 2);
        EXPECT_EQ(t.Contar("SELECT COUNT(*) FROM CLIENTE"), 0);
    }
}

// A long file is committed in groups, and between them the caller's handler runs (the main window lets
// its screens answer there): each call finds the entries before it already stored.
TEST(ImportacaoWeb, CadaLoteGravadoAntesDeOLacoDeEventosCorrer) {
    Importacao t;
    std::string produtos;
    // The barcodes run from 50000 to 51200, so all of them start with 5 and the handler's query
    // leaves out the seeded products, which start with 7.
    for (int i = 0; i < 1201; ++i)
        produtos += Produto(std::to_string(50000 + i));
    t.Arquivo("RECV1.xml", Sync(produtos, "", Cliente("9", "ZE")));
    std::vector<long long> novos;
    // Counted on a connection of its own: only committed rows are seen there.
    auto outra = zv::platform::db::FabricaConexoes(t.b.contexto->settings).AbrirLocal(true);
    // The handler holds references to locals of this test, so it may run only while they exist,
    // which is during the tick below. A count of -1 would mean that the query gave no row.
    t.imp->AoGravarLote = [&] {
        Query q(*outra, "SELECT COUNT(*) FROM ESTOQUE WHERE COD_BARRA STARTING WITH '5'");
        q.exec();
        novos.push_back(q.next() ? q.value(0).toLongLong() : -1);
    };
    EXPECT_TRUE(t.imp->tmrWebTimer());
    // Stops the test if there were fewer calls, since the lines below index the vector. More are
    // allowed, as later sections may bring calls of their own.
    ASSERT_GE(novos.size(), 3u);
    EXPECT_EQ(novos[0], 500);
    EXPECT_EQ(novos[1], 1000);
    // The first two groups hold 500 entries each, and the remaining 201 are committed without
    // waiting for a full group.
    EXPECT_EQ(novos[2], 1201);
    // Every new product took one number across the groups: 100 plus 1201.
    EXPECT_EQ(t.Contar("SELECT PRODUTO FROM SEQUENCIA"), 1301);
    EXPECT_EQ(t.Texto("SELECT NOME FROM CLIENTE WHERE CODIGO = 9"), "ZE");
}
