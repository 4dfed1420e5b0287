#include "backoffice/ConsultaCliente.h"

#include "app/ImportacaoWeb.h"
#include "app/VariaveisModulo.h"
#include "backoffice/ConsultaSql.h"
#include "fiscal/base/FscValidador.h"
#include "fiscal/base/texto.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"

#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zv::backoffice {

using platform::db::Query;

namespace {

constexpr const char *kCampos[] = {"CODIGO",      "CPF",         "NOME",      "ENDERECO",   "COMPLEMENTO",
                                   "BAIRRO",      "CIDADE",      "UF",        "CEP",        "SITUACAO",
                                   "OBS",         "LIMITE",      "UTILIZADO", "DISPONIVEL", "ATUALIZADO",
                                   "PRECOAPRAZO", "PRECOAVISTA", "END_NUM",   "EMAIL"};

// The customer's fields, each written by `campo` and separated by commas.
template <class F> std::string listaCampos(F campo) {
    std::string r;
    for (const char *c : kCampos)
        r += (r.empty() ? "" : ", ") + campo(std::string(c));
    return r;
}

const std::string kColunas = listaCampos([](const std::string &c) { return "C." + c; });

// The fields in kCampos order, and the municipality's code when the statement has it (column 19).
ClienteLocalizado lerCliente(const Query &q, bool comMunicipio) {
    ClienteLocalizado c;
    c.CODIGO = InteiroDaColuna(q, 0);
    c.CPF = TextoDaColuna(q, 1);
    c.NOME = TextoDaColuna(q, 2);
    c.ENDERECO = TextoDaColuna(q, 3);
    c.COMPLEMENTO = TextoDaColuna(q, 4);
    c.BAIRRO = TextoDaColuna(q, 5);
    c.CIDADE = TextoDaColuna(q, 6);
    c.UF = TextoDaColuna(q, 7);
    c.CEP = TextoDaColuna(q, 8);
    c.SITUACAO = InteiroDaColuna(q, 9);
    c.OBS = TextoDaColuna(q, 10);
    c.LIMITE = CentavosDaColuna(q, 11);
    c.UTILIZADO = CentavosDaColuna(q, 12);
    c.DISPONIVEL = CentavosDaColuna(q, 13);
    c.ATUALIZADO = TextoDaColuna(q, 14);
    c.PRECOAPRAZO = InteiroDaColuna(q, 15);
    c.PRECOAVISTA = InteiroDaColuna(q, 16);
    c.END_NUM = TextoDaColuna(q, 17);
    c.EMAIL = TextoDaColuna(q, 18);
    if (comMunicipio)
        c.CODIGO_MUNICIPIO = TextoDaColuna(q, 19);
    return c;
}

std::vector<ClienteLocalizado> todos(Query &q, bool comMunicipio) {
    std::vector<ClienteLocalizado> r;
    q.exec();
    while (q.next())
        r.push_back(lerCliente(q, comMunicipio));
    return r;
}

std::string valor(long long centavos) {
    return base::FormatarValorBr(static_cast<double>(centavos) / 100.0, "###,###,##0.00");
}

} // namespace

std::string FormatarDocumento(const std::string &documento) {
    const std::string mascara = documento.size() < 12 ? "999.999.999-99" : "99.999.999/9999-99";
    std::string r;
    size_t i = 0;
    for (char m : mascara) {
        if (m == '9')
            r += i < documento.size() ? documento[i++] : '_';
        else
            r += m;
    }
    return r;
}

bool DocumentoValido(const std::string &documentoFormatado) {
    base::TFscValidador v;
    v.TipoDocto = base::docCPF;
    v.SetDocumento(documentoFormatado);
    if (v.Validar())
        return true;
    v.TipoDocto = base::docCNPJ;
    return v.Validar();
}

std::vector<std::string> TitulosLocalizador() {
    return {"CODIGO",          "CPF",        "NOME",       "ENDERECO",    "COMPLEMENTO", "BAIRRO",
            "CIDADE",          "UF",         "CEP",        "SITUACAO",    "OBS",         "LIMITE",
            "UTILIZADO",       "DISPONIVEL", "ATUALIZADO", "PRECOAPRAZO", "PRECOAVISTA", "END_NUM",
            "CODIGO_MUNICIPIO"};
}

std::vector<std::string> ColunasLocalizador(const ClienteLocalizado &c) {
    return {std::to_string(c.CODIGO),
            c.CPF,
            c.NOME,
            c.ENDERECO,
            c.COMPLEMENTO,
            c.BAIRRO,
            c.CIDADE,
            c.UF,
            c.CEP,
            std::to_string(c.SITUACAO),
            c.OBS,
            valor(c.LIMITE),
            valor(c.UTILIZADO),
            valor(c.DISPONIVEL),
            c.ATUALIZADO,
            std::to_string(c.PRECOAPRAZO),
            std::to_string(c.PRECOAVISTA),
            c.END_NUM,
            c.CODIGO_MUNICIPIO};
}

namespace {

constexpr const char *kCamposLocalizados[] = {"C.NOME", "C.CPF", "C.TELEFONE1", "C.TELEFONE2", "C.TELEFONE3"};

// Name, CPF or a phone like the pattern; `parametro(i)` names the one the i-th field is tested against.
template <class F> std::string condicaoLocalizador(F parametro) {
    std::string r;
    for (int i = 0; i < 5; ++i)
        r += (i ? " or " : "") + CondicaoLike(kCamposLocalizados[i], parametro(i));
    return r;
}

// On Firebird the fields are searched for the text as bytes, which for a part of UTF-8 text is the same
// match as with characters, with case and accents as they stand and no wildcards, and a sixth quicker.
std::string condicaoFirebird() {
    std::string r;
    for (int i = 0; i < 5; ++i)
        r += std::string(i ? " or " : "") + "CAST(" + kCamposLocalizados[i] +
             " AS VARCHAR(400) CHARACTER SET OCTETS) CONTAINING CAST(:T AS VARCHAR(1600) CHARACTER SET "
             "OCTETS)";
    return r;
}

// How many customers the walk in name order visits before it gives way to sorting the matches: twenty for
// every row up to the page's end, and never more than a few milliseconds' worth.
int limiteDoPasseio(int fim) {
    return std::min(20 * fim, 5000);
}

// On Firebird the customers are first walked in name and code order, through the index on both, testing
// each one as it comes: a common text fills the page within a few hundred rows. A text too rare for that
// gives way, after limiteDoPasseio() customers, to sorting all the matches on their name and code alone
// and going on after the last customer walked. Either way each match's row and municipality are read as
// it comes, until the page is full (sorting with all the columns, or joining the municipalities first,
// cost more than the search on a common text).
std::vector<ClienteLocalizado> localizarFirebird(platform::db::Conexao &conexao, const std::string &T,
                                                 int inicio, int quantidade) {
    const std::string condicao = condicaoFirebird();
    // The rows of customer K, one for each municipality its city names, counted and given if in the page.
    const std::string linhasDoCliente =
        "FOR SELECT " + kColunas +
        ", M.CODIGO_MUNICIPIO FROM CLIENTE C INNER JOIN MUNICIPIOS M ON (C.CIDADE=M.DESCRICAO) "
        "WHERE C.CODIGO = :K INTO " +
        listaCampos([](const std::string &c) { return ":" + c; }) +
        ", :CODIGO_MUNICIPIO DO "
        "BEGIN "
        "LIDOS = LIDOS + 1; "
        "IF (LIDOS > INICIO AND LIDOS <= FIM) THEN SUSPEND; "
        "IF (LIDOS >= FIM) THEN EXIT; "
        "END ";
    Query q(
        conexao,
        "EXECUTE BLOCK (T VARCHAR(400) = :TEXTO, INICIO INTEGER = :INICIO, FIM INTEGER = :FIM, "
        "TETO INTEGER = :TETO) RETURNS (" +
            listaCampos([](const std::string &c) { return c + " TYPE OF COLUMN CLIENTE." + c; }) +
            ", CODIGO_MUNICIPIO TYPE OF COLUMN MUNICIPIOS.CODIGO_MUNICIPIO) AS "
            "DECLARE LIDOS INTEGER = 0; DECLARE VISTOS INTEGER = 0; DECLARE K INTEGER; DECLARE UK INTEGER; "
            "DECLARE N TYPE OF COLUMN CLIENTE.NOME; DECLARE UN TYPE OF COLUMN CLIENTE.NOME; "
            "DECLARE BATE SMALLINT; "
            "BEGIN "
            "FOR SELECT C.CODIGO, C.NOME, IIF(" +
            condicao +
            ", 1, 0) FROM CLIENTE C ORDER BY C.NOME, C.CODIGO INTO :K, :N, :BATE DO "
            "BEGIN "
            "VISTOS = VISTOS + 1; "
            "IF (BATE = 1) THEN " +
            linhasDoCliente +
            "IF (VISTOS >= TETO) THEN LEAVE; "
            "END "
            "IF (VISTOS < TETO) THEN EXIT; "
            "UK = K; UN = N; "
            // The walked customers are skipped here rather than left out of the search, which would
            // have the engine read the index on the name for most of the table.
            "FOR SELECT S.K, S.N FROM (" +
            ConjuntoProprio(conexao, "SELECT C.CODIGO AS K, C.NOME AS N FROM CLIENTE C WHERE " + condicao,
                            2) +
            ") S ORDER BY S.N, S.K INTO :K, :N DO "
            "IF (N > UN OR (N = UN AND K > UK)) THEN " +
            linhasDoCliente + "END");
    q.bind(":TEXTO", T)
        .bind(":INICIO", inicio)
        .bind(":FIM", inicio + quantidade)
        .bind(":TETO", limiteDoPasseio(inicio + quantidade));
    return todos(q, true);
}

} // namespace

std::vector<ClienteLocalizado> LocalizarClientes(platform::db::Conexao &conexao, const std::string &T,
                                                 int inicio, int quantidade) {
    if (conexao.dialeto() == platform::db::Dialeto::Firebird)
        return localizarFirebird(conexao, T, inicio, quantidade);
    // The page is chosen on the keys alone and its rows read after: sorting every match with all its
    // columns costs more than the search itself on a common text.
    const std::string chaves =
        ConjuntoProprio(conexao,
                        "SELECT C.CODIGO AS K, C.NOME AS N, M.CODIGO_MUNICIPIO AS CM FROM CLIENTE C "
                        "INNER JOIN MUNICIPIOS M ON (C.CIDADE=M.DESCRICAO) WHERE " +
                            condicaoLocalizador([](int i) { return ":P" + std::to_string(i + 1); }),
                        3);
    const std::string pagina = Pagina(
        conexao, "SELECT S.K, S.N, S.CM FROM (" + chaves + ") S ORDER BY S.N, S.K", inicio, quantidade);
    Query q(conexao, "SELECT " + kColunas + ", P.CM FROM (" + pagina +
                         ") P INNER JOIN CLIENTE C ON (C.CODIGO=P.K) ORDER BY P.N, P.K");
    const std::string padrao = PadraoContem(T);
    for (const char *p : {":P1", ":P2", ":P3", ":P4", ":P5"})
        q.bind(p, padrao);
    return todos(q, true);
}

std::vector<ClienteLocalizado> ConsultarClientes(platform::db::Conexao &conexao, const std::string &T) {
    const std::string cabeca = "select " + kColunas + " from cliente C where ";
    // On Firebird the prefix goes through the index of the upper-case name ("starting with" matches the
    // text as it stands, with no wildcard of its own).
    const bool firebird = conexao.dialeto() == platform::db::Dialeto::Firebird;
    Query nome(conexao, cabeca +
                            (firebird ? "upper(C.nome) STARTING WITH :PADRAO"
                                      : CondicaoLike("upper(C.nome)", ":PADRAO")) +
                            " order by C.nome");
    nome.bind(":PADRAO", firebird ? Maiusculas(T) : PadraoInicio(Maiusculas(T)));
    auto r = todos(nome, false);
    if (!r.empty())
        return r;
    if (const auto n = NumeroInteiro(T); n && *n >= INT32_MIN && *n <= INT32_MAX) {
        Query codigo(conexao, cabeca + "C.codigo = :CODIGO order by C.nome");
        codigo.bind(":CODIGO", static_cast<int>(*n));
        r = todos(codigo, false);
        if (!r.empty())
            return r;
    }
    Query cpf(conexao, cabeca + "C.cpf = :CPF order by C.nome");
    cpf.bind(":CPF", T);
    return todos(cpf, false);
}

ClienteLocalizado ClientePorCodigo(platform::db::Conexao &conexao, int codigo) {
    Query q(conexao, "select " + kColunas + " from cliente C where C.codigo = :CODIGO");
    q.bind(":CODIGO", codigo).exec();
    if (!q.next())
        return {};
    return lerCliente(q, false);
}

ClienteLocalizado ClienteComMunicipio(platform::db::Conexao &conexao, int codigo) {
    Query q(conexao,
            "select " + kColunas +
                ", M.CODIGO_MUNICIPIO from cliente C inner join MUNICIPIOS M on (C.CIDADE = M.DESCRICAO) "
                "where C.codigo = :CODIGO");
    q.bind(":CODIGO", codigo).exec();
    if (!q.next())
        return {};
    return lerCliente(q, true);
}

void ClienteParaConsumidor(const ClienteLocalizado &c, app::TVariaveisModulo &v,
                           app::ConsumidorDocumento &consumidor) {
    const bool existe = c.CODIGO != 0;
    auto &d = consumidor;
    v.ClienteSelCodigo = d.codigo = existe ? std::to_string(c.CODIGO) : std::string();
    v.ClienteSelNome = d.nome = c.NOME;
    v.ClienteSelEndereco = existe ? c.ENDERECO + "  " + c.BAIRRO : std::string();
    v.ClienteSelCidade = d.cidade = c.CIDADE;
    v.ClienteSelUF = d.uf = c.UF;
    v.ClienteSelCPF = d.cpf = c.CPF;
    d.endereco = c.ENDERECO;
    d.bairro = c.BAIRRO;
    d.numero = c.END_NUM;
    d.complemento = c.COMPLEMENTO;
    d.codMunicipio = c.CODIGO_MUNICIPIO;
}

long long ProximoCodigoClienteCaixa(platform::db::Conexao &conexao) {
    Query maior(conexao, "select max(CODIGO) as codigo from cliente where CODIGO >= :PRIMEIRO");
    maior.bind(":PRIMEIRO", app::kPrimeiroCodigoClienteCaixa).exec();
    if (maior.next() && !maior.isNull("codigo"))
        return maior.inteiro("codigo") + 1;
    return app::kPrimeiroCodigoClienteCaixa;
}

bool DocumentoDoClienteValido(const std::string &documento) {
    if (base::Aparar(documento).empty())
        return true;
    const std::string digitos = base::ExtrairDigitos(documento);
    return (digitos.size() == 11 || digitos.size() == 14) && DocumentoValido(FormatarDocumento(digitos));
}

int CadastrarCliente(platform::db::Conexao &conexao, const NovoCliente &c) {
    // Code and row go in one transaction, checked against the key: a till that took the same code first
    // (even one not yet committed) makes the insert wait for it and then fail; the transaction is then
    // begun again, where that till's row is seen, and the next code is taken.
    for (int tentativa = 0;; ++tentativa) {
        int codigo = 0;
        try {
            platform::db::Transaction t(conexao);
            codigo = static_cast<int>(ProximoCodigoClienteCaixa(conexao));
            const auto texto = [](const std::string &v) { return QVariant(QString::fromStdString(v)); };
            platform::db::InserirLinha(conexao, "CLIENTE",
                                       {{"CODIGO", codigo},
                                        {"NOME", texto(c.NOME)},
                                        {"CPF", texto(c.CPF)},
                                        {"CEP", texto(c.CEP)},
                                        {"ENDERECO", texto(c.ENDERECO)},
                                        {"END_NUM", texto(c.END_NUM)},
                                        {"COMPLEMENTO", texto(c.COMPLEMENTO)},
                                        {"BAIRRO", texto(c.BAIRRO)},
                                        {"CIDADE", texto(c.CIDADE)},
                                        {"UF", texto(c.UF)},
                                        {"TELEFONE1", texto(c.TELEFONE1)},
                                        {"TELEFONE2", texto(c.TELEFONE2)},
                                        {"EMAIL", texto(c.EMAIL)},
                                        {"SITUACAO", 1},
                                        {"EX", 0}});
            t.commit();
            return codigo;
        } catch (const platform::db::EBancoDados &) {
            // Only a code another till took meanwhile is tried again; any other refusal stands.
            Query existe(conexao, "select count(*) from cliente where CODIGO = :CODIGO");
            existe.bind(":CODIGO", codigo).exec();
            if (codigo == 0 || tentativa >= 20 || !existe.next() || existe.value(0).toInt() == 0)
                throw;
        }
    }
}

} // namespace zv::backoffice
