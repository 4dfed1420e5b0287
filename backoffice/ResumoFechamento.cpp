#include "backoffice/ResumoFechamento.h"

#include "app/RegistroNaoFiscal.h"
#include "backoffice/ConsultaSql.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"
#include "printing/raw/textoimpressao.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>

namespace zv::backoffice {

using platform::db::Conexao;
using platform::db::EBancoDados;
using platform::db::Query;

namespace {

// ---- texts of amounts ----

Currency centavos(const QVariant &v) {
    if (v.isNull())
        return {};
    return Currency::FromRaw(std::llround(v.toDouble() * 100.0) * 100);
}

std::string formata(Currency v) {
    std::string t;
    printing::FormataCasasDecimais(v, 2, false, t);
    return t;
}

// "###,###,##0.00": thousands with "." and decimals with ",".
std::string formataMilhar(Currency v) {
    const long long c = std::llround(static_cast<double>(v.Raw()) / 100.0);
    const long long a = c < 0 ? -c : c;
    std::string inteiro = std::to_string(a / 100);
    for (int i = static_cast<int>(inteiro.size()) - 3; i > 0; i -= 3)
        inteiro.insert(static_cast<size_t>(i), ".");
    char dec[4];
    std::snprintf(dec, sizeof dec, "%02lld", a % 100);
    return (c < 0 ? "-" : "") + inteiro + "," + dec;
}

std::string geral(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.15g", v);
    return b;
}

// A number field's own text: general form with a decimal comma; empty when the field is null.
std::string textoCampo(const QVariant &v, int casas) {
    if (v.isNull())
        return {};
    const double escala = std::pow(10.0, casas);
    std::string t = geral(std::round(v.toDouble() * escala) / escala);
    for (auto &ch : t)
        if (ch == '.')
            ch = ',';
    return t;
}

LinhaResumo branco() {
    return {};
}
LinhaResumo titulo(std::string rotulo) {
    return {TipoLinha::Titulo, std::move(rotulo), {}, true};
}
LinhaResumo detalhe(std::string rotulo, std::string valor) {
    return {TipoLinha::Detalhe, std::move(rotulo), std::move(valor), false};
}
LinhaResumo total(std::string rotulo, std::string valor) {
    return {TipoLinha::Total, std::move(rotulo), std::move(valor), true};
}

// ---- the period ----

// A row belongs to the period by its date and time together: the start's time applies on the first
// day only and the end's time on the last day only, so a till open past midnight keeps its late sales.
// `p` names the parameters, so one statement can hold two periods.
std::string condPeriodo(const char *t, const std::string &p = "") {
    const std::string a(t);
    return "(" + a + ".DATA >= :DI0" + p + " AND " + a + ".DATA < :DF1" + p + " AND (" + a + ".DATA >= :DI1" +
           p + " OR " + a + ".HORA >= :HI" + p + ") AND (" + a + ".DATA < :DF0" + p + " OR " + a +
           ".HORA <= :HF" + p + "))";
}

void bindPeriodo(Query &q, const QDateTime &ini, const QDateTime &fim, const std::string &p = "") {
    const QDate di = ini.date(), df = fim.date();
    q.bind((":DI0" + p).c_str(), QVariant(QDateTime(di, QTime(0, 0))))
        .bind((":DI1" + p).c_str(), QVariant(QDateTime(di.addDays(1), QTime(0, 0))))
        .bind((":DF0" + p).c_str(), QVariant(QDateTime(df, QTime(0, 0))))
        .bind((":DF1" + p).c_str(), QVariant(QDateTime(df.addDays(1), QTime(0, 0))))
        .bind((":HI" + p).c_str(), QVariant(ini.time()))
        .bind((":HF" + p).c_str(), QVariant(fim.time()));
}

// The date-only range of the totals grids.
std::pair<QDateTime, QDateTime> soDatas(const ParametrosFechamento &p) {
    return {QDateTime(p.InicioPeriodo.date(), QTime(0, 0)),
            QDateTime(p.FimPeriodo.date(), QTime(23, 59, 59, 999))};
}

std::string condOperador(const ParametrosFechamento &p, const char *coluna = "c.COD_OPERADOR") {
    return p.bFecharCaixa ? std::string() : std::string(" AND ") + coluna + " = :OP";
}
void bindOperador(Query &q, const ParametrosFechamento &p) {
    if (!p.bFecharCaixa)
        q.bind(":OP", p.CodOperadorFechamento);
}

// ---- payments ----

struct Grupo {
    int vendedor = INT_MIN;
    std::string nomeVendedor;
    std::string forma;
    int tipo = 0;
    Currency total;
    Currency troco;
    int linhas = 0;
};
using ChaveGrupo = std::tuple<int, std::string, int>;

// One payment row of a coupon, its share of the coupon's change already taken off.
struct LinhaPagamento {
    QString forma;
    int tipo = 0;
    int vendedor = INT_MIN;
    bool cancelado = false;
    bool noPeriodo = true; // inside the summary's period (rows of a wider range may be outside)
    Currency valor;
    Currency troco;
    bool soTroco = false; // change paid from the drawer beyond the coupon's cash rows: no payment row
};

// The period's coupons drive every join through the date index, whatever the index statistics say: a
// till's Firebird statistics date from its empty database, and a join driven from the payments or the items
// reads the whole history. An expression on the coupon's key leaves the engine no other order (SQL Server
// keeps its statistics up to date by itself).
std::string chaveCupom(const ParametrosFechamento &p) {
    return p.SqlServer ? "c.CODIGO" : "c.CODIGO || ''";
}

// The payment rows of the range's coupons, cancelled ones included. A coupon's change comes off once,
// from its cash rows only, never from a card. One pass for every section: the join is the costly part.
// With a summary period inside the range, each row tells whether it belongs to it.
std::vector<LinhaPagamento>
lerPagamentos(Conexao &c, const ParametrosFechamento &p, const QDateTime &ini, const QDateTime &fim,
              const std::optional<std::pair<QDateTime, QDateTime>> &periodo = {}) {
    Query q(c, "SELECT cf.COD_CUPOM, cf.FORMA, cf.FORMA_TIPO, cf.VALOR, c.VALOR_TROCO, c.COD_VENDEDOR, "
               "c.CANCELADO" +
                   (periodo ? ", CASE WHEN " + condPeriodo("c", "P") + " THEN 1 ELSE 0 END" : std::string()) +
                   " FROM CUPOM c JOIN CUPOM_FORMA cf ON cf.COD_CUPOM = " + chaveCupom(p) + " WHERE " +
                   condPeriodo("c") + condOperador(p));
    bindPeriodo(q, ini, fim);
    if (periodo)
        bindPeriodo(q, periodo->first, periodo->second, "P");
    bindOperador(q, p);
    q.exec();
    std::vector<LinhaPagamento> linhas;
    struct Troco {
        Currency restante;
        LinhaPagamento cupom; // the coupon's seller, state and period
    };
    std::unordered_map<QString, Troco> trocos;
    std::vector<QString> cupons;
    while (q.next()) {
        LinhaPagamento l;
        l.tipo = q.value(2).toInt();
        l.valor = centavos(q.value(3));
        l.forma = q.value(1).toString();
        const QVariant vendedor = q.value(5);
        l.vendedor = vendedor.isNull() ? INT_MIN : vendedor.toInt();
        l.cancelado = q.value(6).toInt() != 0;
        l.noPeriodo = !periodo || q.value(7).toInt() == 1;
        auto [it, novo] = trocos.try_emplace(q.value(0).toString(), Troco{centavos(q.value(4)), l});
        if (novo)
            cupons.push_back(it->first);
        if (l.tipo == 0) {
            l.troco = std::max(Currency{}, std::min(it->second.restante, l.valor));
            it->second.restante -= l.troco;
        }
        linhas.push_back(std::move(l));
    }
    // Change beyond the coupon's cash rows (an exchange voucher worth more than the sale) left the drawer
    // in cash all the same.
    for (const QString &cupom : cupons) {
        const Troco &t = trocos.at(cupom);
        if (t.restante <= Currency{})
            continue;
        LinhaPagamento l = t.cupom;
        l.forma = QStringLiteral("DINHEIRO");
        l.tipo = 0;
        l.valor = Currency{};
        l.troco = t.restante;
        l.soTroco = true;
        linhas.push_back(std::move(l));
    }
    return linhas;
}

// The sellers' names; a seller without an ADM row (one of VENDEDORES) is named by its code.
std::map<int, std::string> nomesVendedores(Conexao &c) {
    std::map<int, std::string> nomes;
    Query q(c, "SELECT CODIGO, INFO1 FROM ADM");
    q.exec();
    while (q.next())
        nomes[q.value(0).toInt()] = q.value(1).toString().toStdString();
    return nomes;
}

// The rows of cancelled or valid coupons grouped by form and kind and, when asked, by seller.
std::map<ChaveGrupo, Grupo> agruparPagamentos(const std::vector<LinhaPagamento> &linhas, bool cancelados,
                                              bool porVendedor, bool porTipo,
                                              const std::map<int, std::string> &nomes) {
    std::map<std::tuple<int, QString, int>, Grupo> grupos;
    for (const auto &l : linhas) {
        if (l.cancelado != cancelados)
            continue;
        auto &g = grupos[{porVendedor ? l.vendedor : 0, l.forma, porTipo ? l.tipo : 0}];
        if (g.linhas == 0) {
            g.vendedor = l.vendedor;
            const auto nome = nomes.find(l.vendedor);
            g.nomeVendedor = nome != nomes.end()     ? nome->second
                             : l.vendedor == INT_MIN ? std::string()
                                                     : std::to_string(l.vendedor);
            g.forma = l.forma.toStdString();
            g.tipo = l.tipo;
        }
        g.total += l.valor;
        g.troco += l.troco;
        if (!l.soTroco)
            ++g.linhas;
    }
    // Ordered by the form's text as stored, as the rows are shown.
    std::map<ChaveGrupo, Grupo> r;
    for (auto &[chave, g] : grupos)
        r[{std::get<0>(chave), g.forma, std::get<2>(chave)}] = std::move(g);
    return r;
}

struct Acumulado {
    std::array<Currency, 11> tipos{};
    Currency vendas, caixa, dinheiroVendas, sangriaPag, suprimentoPag;
};

// Steps 3 and 4 of a build: a heading, then a detail row per group, each group's net amount added to
// its kind.
void listarGrupos(std::vector<LinhaResumo> &linhas, const std::map<ChaveGrupo, Grupo> &grupos, Acumulado &a,
                  bool agrupar, const std::string &prefixo) {
    bool primeiro = true;
    int vendedorAtual = 0;
    for (const auto &[chave, g] : grupos) {
        if (agrupar && (primeiro || g.vendedor != vendedorAtual))
            linhas.push_back(titulo(prefixo + " - Operador " + g.nomeVendedor));
        primeiro = false;
        vendedorAtual = g.vendedor;
        const Currency liquido = g.total - g.troco;
        if (g.tipo >= 0 && g.tipo <= 10)
            a.tipos[static_cast<size_t>(g.tipo)] += liquido;
        const std::string n = "(" + std::to_string(g.linhas) + ") ";
        if (g.forma == "SANGRIA") {
            linhas.push_back(detalhe(g.forma + " (-)", n + formata(-liquido)));
            a.sangriaPag += liquido;
        } else if (g.forma == "SUPRIMENTO") {
            linhas.push_back(detalhe(g.forma + " (+)", n + formata(liquido)));
            a.suprimentoPag += liquido;
        } else if (g.forma == "DINHEIRO") {
            linhas.push_back(detalhe(g.forma + " (+)", n + formata(liquido)));
            a.vendas += liquido;
            a.caixa += liquido;
            a.dinheiroVendas += liquido;
        } else {
            linhas.push_back(detalhe(g.forma, n + formata(g.total)));
            a.vendas += g.total;
        }
    }
}

// ---- non-fiscal movements ----

struct Movimento {
    std::string descricao; // a receipt's part by another means than cash is named with its means
    Currency soma;
    int tipo = -1;       // a receipt's part: the payment kind it adds to; -1: none
    bool noCaixa = true; // moves the cash in the till
};

// The receipts' totalizer; empty when the store has none. Only a receipt row older than the rows naming
// their means is recognised by it.
std::string totalizadorRecebimento(Conexao &c) {
    Query q(c, "SELECT TOTALIZADOR_NF_RECEBIMENTO FROM CONFIG WHERE TOTALIZADOR_NF_RECEBIMENTO IS NOT NULL "
               "ORDER BY CODIGO");
    q.exec();
    return q.next() ? q.value(0).toString().trimmed().toStdString() : std::string();
}

// The period's movements by description, in its order; a receivables receipt split by the means its rows
// name, so only its cash part is cash in the till and every part moves its own payment kind. An
// operator's closing counts the movements that operator made: another operator's took or brought cash
// that is not in this operator's drawer.
std::vector<Movimento> movimentos(Conexao &c, const ParametrosFechamento &p) {
    const std::string recebimento = totalizadorRecebimento(c);
    Query q(c,
            "SELECT n.DESCRICAO, n.INDICE, n.MOTIVO, n.ECF, SUM(n.VALOR) FROM NAO_FISCAL n WHERE n.INDICE <> "
            "'RG' AND " +
                condPeriodo("n") + condOperador(p, "n.CODVENDEDOR") +
                " GROUP BY n.DESCRICAO, n.INDICE, n.MOTIVO, n.ECF ORDER BY n.DESCRICAO");
    bindPeriodo(q, p.InicioPeriodo, p.FimPeriodo);
    bindOperador(q, p);
    q.exec();
    std::vector<Movimento> r;
    while (q.next()) {
        Movimento m{q.value(0).toString().toStdString(), centavos(q.value(4))};
        const std::string motivo = q.value(2).toString().trimmed().toStdString();
        if (const auto *meio =
                app::MeioDoRecebimento(q.value(3).toString().trimmed().toStdString(), motivo)) {
            // A store without a receipts totalizer names none either.
            if (q.value(0).toString().trimmed().isEmpty())
                m.descricao = "RECEBIMENTO";
            m.tipo = meio->tipo;
            if (meio->tipo != 0) {
                m.descricao += std::string(" ") + meio->nome;
                m.noCaixa = false;
            }
        } else if (!recebimento.empty() && q.value(1).toString().trimmed().toStdString() == recebimento) {
            m.tipo = 0; // an older receipt row names no means: cash
        }
        auto mesmo =
            std::find_if(r.begin(), r.end(), [&](const Movimento &x) { return x.descricao == m.descricao; });
        if (mesmo == r.end())
            r.push_back(std::move(m));
        else
            mesmo->soma += m.soma;
    }
    // What moved the cash first; the receipts by other means after it.
    std::stable_partition(r.begin(), r.end(), [](const Movimento &m) { return m.noCaixa; });
    return r;
}

// How a movement changes the cash in the till. A pump calibration returns the fuel to the tank: it is
// listed, but no money moved; nor did a receipt by card, cheque, boleto or into a bank.
int efeitoNoCaixa(const Movimento &m) {
    if (!m.noCaixa)
        return 0;
    if (m.descricao == "SANGRIA")
        return -1;
    if (m.descricao == "AFERICAO")
        return 0;
    return 1;
}

// ---- drink families ----

struct Familia {
    const char *coluna;
    const char *condicao;
};
constexpr Familia kFamilias[] = {
    {"M", "left(estoque.nome, 2) = 'MD' and right(estoque.nome, 9) <> 'TRIO ACAI'"},
    {"G", "left(estoque.nome, 2) = 'GD' and right(estoque.nome, 9) <> 'TRIO ACAI'"},
    {"SIMP", "right(estoque.nome, 7) = 'SIMPLES'"},
    {"PREM", "right(estoque.nome, 7) = 'PREMIUM'"},
    {"TRIO", "right(estoque.nome, 4) = 'TRIO'"},
    {"TRIOACAIM", "estoque.nome = 'MD TRIO ACAI'"},
    {"TRIOACAIG", "estoque.nome = 'GD TRIO ACAI'"},
    {"W1", "left(estoque.nome, 2) = 'M1'"},
    {"W2", "left(estoque.nome, 2) = 'M2'"},
    {"W3", "left(estoque.nome, 3) = 'TR '"},
};
struct RotuloFamilia {
    const char *grade;
    const char *registro;
};
constexpr RotuloFamilia kRotulosFamilia[] = {
    {"Copos M", "Copos M"},
    {"Copos G", "Copos G"},
    {"Salada de Frutas Simples", "Salada de Frutas Simples"},
    {"Salada de Frutas Premium", "Salada de Frutas Premium"},
    {"Trio", "Trio"},
    {"Trio Açaí M", "Trio Acai M"},
    {"Trio Açaí G", "Trio Acai G"},
    {"Waffle", "Waffle"},
};

std::array<long long, 8> contagensFamilias(Conexao &c, const ParametrosFechamento &p) {
    std::string sql = p.SqlServer ? "select top 1" : "select first 1";
    bool primeiro = true;
    for (const auto &f : kFamilias) {
        sql += std::string(primeiro ? " " : ", ") + "sum(case when " + f.condicao +
               " then 1 else 0 end) as " + f.coluna;
        primeiro = false;
    }
    sql += " from estoque, cupom_item,cupom where cupom_item.cod_cupom = cupom.codigo and "
           "CAST(cupom_item.cod_produto AS VARCHAR(14)) = estoque.codigo and cupom.cancelado = 0 and " +
           condPeriodo("cupom") + condOperador(p, "cupom.cod_operador");
    Query q(c, sql);
    bindPeriodo(q, p.InicioPeriodo, p.FimPeriodo);
    bindOperador(q, p);
    q.exec();
    std::array<long long, 10> n{};
    if (q.next())
        for (int i = 0; i < 10; ++i)
            n[static_cast<size_t>(i)] = q.value(i).isNull() ? 0 : q.value(i).toLongLong();
    return {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7] + n[8] + n[9]};
}

// ---- the record ----

constexpr const char *kTPag[11] = {"01", "02", "03", "04", "05", "10", "11", "12", "13", "99", "99"};

std::string listaPagamentos(const std::array<Currency, 11> &tipos) {
    std::string r;
    for (size_t i = 0; i < tipos.size(); ++i) {
        if (tipos[i] <= Currency{})
            continue;
        if (!r.empty())
            r += ",";
        r += std::string("{\"tPag\": \"") + kTPag[i] + "\",\"vPag\": " + NumeroJson(tipos[i]) + "}";
    }
    return "[" + r + "]";
}

std::string soDigitos(const std::string &t) {
    std::string r;
    for (char ch : t)
        if (ch >= '0' && ch <= '9')
            r += ch;
    return r;
}

std::string registro(const ParametrosFechamento &p, const std::array<Currency, 11> &vendas,
                     const std::array<Currency, 11> &cancelados, Currency descontos, Currency acrescimos,
                     const std::vector<Movimento> &movs, const std::array<long long, 8> *familias) {
    const QDateTime agora = p.Agora.isValid() ? p.Agora : QDateTime::currentDateTime();
    const std::string utc =
        agora.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")).toStdString();
    std::string caixa = soDigitos(p.CodCaixa);
    // A JSON number has no leading zeros.
    while (caixa.size() > 1 && caixa.front() == '0')
        caixa.erase(0, 1);
    if (caixa.empty())
        caixa = "0";
    std::string mov;
    for (const auto &m : movs) {
        if (!mov.empty())
            mov += ",";
        mov += "{\"tMov\": " + TextoJson(m.descricao) + ",\"vMov\": " + NumeroJson(m.soma) + "}";
    }
    std::string r = "{\"cnpj\": \"" + soDigitos(p.EmitenteCNPJ) + "\",\"data_fechamento\": \"" + utc +
                    "\",\"numero_caixa\": " + caixa + ",\"nome_operador\": " + TextoJson(p.NomeOperador) +
                    ",\"finalizadoras\": " + listaPagamentos(vendas) +
                    ",\"cancelamentos\": " + listaPagamentos(cancelados) +
                    ",\"total_descontos\": " + NumeroJson(descontos) +
                    ",\"total_acrescimo\": " + NumeroJson(acrescimos) + ",\"movimento_caixa\": [" + mov + "]";
    if (familias) {
        std::string f;
        for (size_t i = 0; i < 8; ++i) {
            if (!f.empty())
                f += ",";
            f += "{\"descricao\": " + TextoJson(kRotulosFamilia[i].registro) +
                 ",\"quantidade\": " + std::to_string((*familias)[i]) + ",\"valor\": 0}";
        }
        r += ",\"mir_vendas\": [" + f + "]";
    }
    return r + "}";
}

const char *const kRotulosDivergencia[10] = {
    "Dinheiro R$ ",         "Cartão de Crédito R$ ", "Cartão de Débito R$ ", "Crédito Loja R$  ",
    "Vale Alimentação R$ ", "Vale Refeição R$ ",     "Convenio R$ ",         "Outros R$ ",
    "Sangria R$ ",          "Suprimento R$ "};

} // namespace

std::string TextoJson(const std::string &texto) {
    std::string r = "\"";
    for (unsigned char ch : texto) {
        switch (ch) {
        case '"':
            r += "\\\"";
            break;
        case '\\':
            r += "\\\\";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\r':
            r += "\\r";
            break;
        case '\t':
            r += "\\t";
            break;
        default:
            if (ch < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", ch);
                r += b;
            } else {
                r += static_cast<char>(ch);
            }
        }
    }
    return r + "\"";
}

std::string NumeroJson(Currency valor) {
    return geral(valor.ToDouble());
}

void LerParametrosFechamento(Conexao &c, int codCaixa, ParametrosFechamento &p) {
    p.SqlServer = c.dialeto() == platform::db::Dialeto::SqlServer;
    Query q(c,
            "SELECT TIPO_Z, IMP_PRODUTOS, MODULO_ATIVADO, MODULO_TIPO FROM PARAMETROS WHERE COD_CAIXA = :C");
    q.bind(":C", codCaixa);
    q.exec();
    if (!q.next())
        return;
    p.TIPO_Z = static_cast<int>(q.inteiro("TIPO_Z"));
    p.IMP_PRODUTOS = q.isNull("IMP_PRODUTOS") ? p.IMP_PRODUTOS : static_cast<int>(q.inteiro("IMP_PRODUTOS"));
    p.Mirvenas = q.inteiro("MODULO_ATIVADO") == 0 && q.texto("MODULO_TIPO") == "Mirvenas";
}

namespace {

// The payment rows of the summary's period among those of a wider range.
std::vector<LinhaPagamento> doPeriodo(const std::vector<LinhaPagamento> &linhas) {
    std::vector<LinhaPagamento> r;
    r.reserve(linhas.size());
    for (const auto &l : linhas)
        if (l.noPeriodo)
            r.push_back(l);
    return r;
}

// The products section's rows: the period's items summed per product first (a number), then per name:
// the products are looked up and their names sorted once each, not once per item sold.
std::vector<LinhaResumo> linhasProdutos(Conexao &c, const ParametrosFechamento &p) {
    const std::string itens = ConjuntoProprio(c,
                                              "SELECT ci.COD_PRODUTO, ci.QTDE, ci.VALOR_TOTAL FROM "
                                              "CUPOM_ITEM ci JOIN CUPOM c ON ci.COD_CUPOM = " +
                                                  chaveCupom(p) + " WHERE c.CANCELADO = 0 AND " +
                                                  condPeriodo("c") + condOperador(p),
                                              3);
    Query q(c, "SELECT LEFT(e.NOME, 22) AS NOME, SUM(p.QTDE) AS QTDE, SUM(p.VALOR_TOTAL) AS VALOR_TOTAL "
               "FROM (SELECT i.COD_PRODUTO, SUM(i.QTDE) AS QTDE, SUM(i.VALOR_TOTAL) AS VALOR_TOTAL FROM (" +
                   itens +
                   ") i GROUP BY i.COD_PRODUTO) p JOIN ESTOQUE e ON CAST(p.COD_PRODUTO AS VARCHAR(14)) = "
                   "e.CODIGO GROUP BY LEFT(e.NOME, 22) ORDER BY 1");
    bindPeriodo(q, p.InicioPeriodo, p.FimPeriodo);
    bindOperador(q, p);
    q.exec();
    std::vector<LinhaResumo> linhas;
    while (q.next())
        linhas.push_back(detalhe(q.value(0).toString().toStdString(),
                                 "(" + textoCampo(q.value(1), 4) + ") " + formata(centavos(q.value(2)))));
    return linhas;
}

using ProdutosAdiantados = std::future<std::vector<LinhaResumo>>;

// The products section read on an attachment of its own while the caller's reads the payments: both are
// the engine's work over the period's thousands of rows. Only on Firebird and outside a transaction (another
// attachment would not see what the transaction wrote); none when the summary lists no products.
ProdutosAdiantados adiantarProdutos(const Conexao &c, const ParametrosFechamento &p) {
    if (p.IMP_PRODUTOS != 0 || c.dialeto() != platform::db::Dialeto::Firebird || c.EmTransacao())
        return {};
    // The thread takes the period and the filters only: the blind count, which may open a window, stays
    // with the caller.
    ParametrosFechamento filtros = p;
    filtros.conferencia = nullptr;
    platform::db::ParametrosConexao parametros = c.parametros();
    parametros.criarSeFaltar = false; // the caller's database is there: never a new one
    try {
        return std::async(std::launch::async, [parametros, filtros = std::move(filtros)] {
            Conexao outra(parametros);
            outra.Abrir();
            return linhasProdutos(outra, filtros);
        });
    } catch (const std::system_error &) {
        return {}; // no thread to spare: the caller reads them
    }
}

ResultadoFechamento resumo(Conexao &c, const ParametrosFechamento &p,
                           const std::vector<LinhaPagamento> &pagamentos, ProdutosAdiantados produtos = {}) {
    ResultadoFechamento r;
    auto &linhas = r.GridFechamento;
    const bool agrupar = p.FechamentoAgruparVendedor;

    // Sales.
    Acumulado a;
    if (!agrupar)
        linhas.push_back(titulo("Vendas - Formas de Pagamento"));
    const auto nomes = agrupar ? nomesVendedores(c) : std::map<int, std::string>{};
    listarGrupos(linhas, agruparPagamentos(pagamentos, false, agrupar, true, nomes), a, agrupar, "Vendas");
    r.TotalTipoFechamento = a.tipos;
    linhas.push_back(total("Total", formata(a.vendas)));
    linhas.push_back(total("Sub-Total", formata(a.vendas + a.suprimentoPag - a.sangriaPag)));
    linhas.push_back(branco());

    // Cash operations.
    linhas.push_back(titulo("Operações em Caixa"));
    const auto movs = movimentos(c, p);
    for (const auto &m : movs) {
        const int efeito = efeitoNoCaixa(m);
        if (m.descricao == "SANGRIA") {
            linhas.push_back(detalhe(m.descricao + " (-)", formata(-m.soma)));
            r.TotalSangriaFechamento = m.soma;
        } else if (m.descricao == "SUPRIMENTO") {
            linhas.push_back(detalhe(m.descricao + " (+)", formata(m.soma)));
            r.TotalSuprimentoFechamento = m.soma;
        } else {
            linhas.push_back(detalhe(m.descricao, formata(m.soma)));
        }
        a.caixa += efeito > 0 ? m.soma : efeito < 0 ? -m.soma : Currency{};
    }
    // What the receipts brought in, each by its own means.
    for (const auto &m : movs)
        if (m.tipo >= 0)
            r.TotalTipoFechamento[static_cast<size_t>(m.tipo)] += m.soma;
    linhas.push_back(detalhe("DINHEIRO (+)", formata(a.dinheiroVendas)));
    linhas.push_back(total("TOTAL EM DINHEIRO", formata(a.caixa)));

    // Cancellations.
    linhas.push_back(branco());
    if (!agrupar)
        linhas.push_back(titulo("Cancelamentos - Formas de Pagamento"));
    Acumulado canc;
    listarGrupos(linhas, agruparPagamentos(pagamentos, true, agrupar, true, nomes), canc, agrupar,
                 "Cancelamentos");

    // Discounts and surcharges.
    linhas.push_back(branco());
    linhas.push_back(titulo("Descontos e acrescimos"));
    Query d(c, "SELECT SUM(c.VALOR_DESCONTO), SUM(c.VALOR_ACRESCIMO), SUM(c.VALOR_PRODUTO) FROM CUPOM c "
               "WHERE c.CANCELADO = 0 AND " +
                   condPeriodo("c") + condOperador(p));
    bindPeriodo(d, p.InicioPeriodo, p.FimPeriodo);
    bindOperador(d, p);
    d.exec();
    QVariant vDesc, vAcr;
    if (d.next()) {
        vDesc = d.value(0);
        vAcr = d.value(1);
    }
    const Currency descontos = centavos(vDesc), acrescimos = centavos(vAcr);
    linhas.push_back(detalhe("Descontos", "-" + textoCampo(vDesc, 2)));
    linhas.push_back(detalhe("Acrescimo", textoCampo(vAcr, 2)));
    linhas.push_back(total("Total", formata(acrescimos - descontos)));

    // Drink families of the order module.
    std::array<long long, 8> familias{};
    if (p.Mirvenas) {
        familias = contagensFamilias(c, p);
        linhas.push_back(branco());
        linhas.push_back(titulo("Mirvenas Vendas"));
        long long soma = 0;
        for (size_t i = 0; i < familias.size(); ++i) {
            linhas.push_back(detalhe(kRotulosFamilia[i].grade, std::to_string(familias[i])));
            soma += familias[i];
        }
        linhas.push_back(total("Total", std::to_string(soma)));
    }

    // Blind count.
    if (p.TIPO_Z == 3) {
        std::optional<Divergencias> div;
        if (p.conferencia)
            div = p.conferencia(r);
        if (p.IMP_PRODUTOS == 0) {
            linhas.push_back(branco());
            linhas.push_back(titulo("Divergencias"));
            if (div)
                for (size_t i = 0; i < div->size(); ++i)
                    if (!(*div)[i].IsZero())
                        linhas.push_back(detalhe(kRotulosDivergencia[i], formataMilhar((*div)[i])));
        }
    }

    // Products: every seller's for a till closing, the operator's own for an operator closing.
    if (p.IMP_PRODUTOS == 0) {
        linhas.push_back(branco());
        linhas.push_back(titulo("Produtos"));
        std::optional<std::vector<LinhaResumo>> lidos;
        if (produtos.valid()) {
            try {
                lidos = produtos.get();
            } catch (const std::exception &) {
                // Another attachment could not be had or read: the caller's reads them.
            }
        }
        if (!lidos)
            lidos = linhasProdutos(c, p);
        linhas.insert(linhas.end(), lidos->begin(), lidos->end());
    }

    r.RegistroFechamento =
        registro(p, a.tipos, canc.tipos, descontos, acrescimos, movs, p.Mirvenas ? &familias : nullptr);
    return r;
}

ResultadoFechamento simples(Conexao &c, const ParametrosFechamento &p,
                            const std::vector<LinhaPagamento> &pagamentos) {
    ParametrosFechamento semConferencia = p;
    semConferencia.TIPO_Z = 0;
    semConferencia.IMP_PRODUTOS = 1;
    ResultadoFechamento r = resumo(c, semConferencia, pagamentos);
    auto &linhas = r.GridFechamento;
    linhas.clear();

    Query t(c, "SELECT SUM(c.VALOR_TROCO) FROM CUPOM c WHERE c.CANCELADO = 0 AND " + condPeriodo("c") +
                   condOperador(p));
    bindPeriodo(t, p.InicioPeriodo, p.FimPeriodo);
    bindOperador(t, p);
    t.exec();
    const Currency troco = t.next() ? centavos(t.value(0)) : Currency{};
    const std::map<int, std::string> nomes; // no seller headings here

    // Payments per form, gross. Its rows name the form only: split by seller as well, one form would show
    // on several rows with different amounts and nothing to tell them apart.
    const auto listar = [&](int cancelado) {
        Currency vendas, sangria, suprimento;
        for (const auto &[chave, g] : agruparPagamentos(pagamentos, cancelado != 0, false, false, nomes)) {
            if (g.forma == "SANGRIA") {
                linhas.push_back(detalhe(g.forma + " (-)", formata(-g.total)));
                sangria += g.total;
            } else if (g.forma == "SUPRIMENTO") {
                linhas.push_back(detalhe(g.forma + " (+)", formata(g.total)));
                suprimento += g.total;
            } else {
                linhas.push_back(detalhe(g.forma, formata(g.total)));
                vendas += g.total;
            }
        }
        return std::tuple{vendas, sangria, suprimento};
    };
    linhas.push_back(branco());
    linhas.push_back(titulo("Formas de Pgto Vendas"));
    const auto [vendas, sangria, suprimento] = listar(0);
    linhas.push_back(total("Total", formata(vendas)));
    linhas.push_back(detalhe("Troco (-)", formata(-troco)));
    linhas.push_back(total("Sub-Total", formata(vendas + suprimento - sangria - troco)));
    linhas.push_back(branco());

    // Cash in the till: the cash payments net of their change, then the movements.
    linhas.push_back(titulo("Resumo - Dinheiro em Caixa"));
    Currency caixa;
    for (const auto &[chave, g] : agruparPagamentos(pagamentos, false, false, true, nomes)) {
        if (g.tipo != 0)
            continue;
        const Currency liquido = g.total - g.troco;
        linhas.push_back(detalhe(g.forma, formata(liquido)));
        caixa += liquido;
    }
    const auto movs = movimentos(c, p);
    for (const auto &m : movs) {
        if (!m.noCaixa)
            continue;
        const int efeito = efeitoNoCaixa(m);
        if (m.descricao == "SANGRIA")
            linhas.push_back(detalhe(m.descricao + " (-)", formata(-m.soma)));
        else if (m.descricao == "SUPRIMENTO")
            linhas.push_back(detalhe(m.descricao + " (+)", formata(m.soma)));
        else
            linhas.push_back(detalhe(m.descricao, formata(m.soma)));
        caixa += efeito > 0 ? m.soma : efeito < 0 ? -m.soma : Currency{};
    }
    linhas.push_back(total("TOTAL EM DINHEIRO", formata(caixa)));
    // The receipts that came in by other means than cash: not in the drawer.
    bool titulado = false;
    for (const auto &m : movs) {
        if (m.noCaixa)
            continue;
        if (!titulado) {
            linhas.push_back(branco());
            linhas.push_back(titulo("Recebimentos - Outras Formas"));
            titulado = true;
        }
        linhas.push_back(detalhe(m.descricao, formata(m.soma)));
    }

    // Cancellations.
    const std::size_t antes = linhas.size();
    linhas.push_back(branco());
    linhas.push_back(titulo("Formas de Pgto Canceladas"));
    const auto [cancelados, s2, u2] = listar(1);
    if (linhas.size() == antes + 2)
        linhas.resize(antes);
    else
        linhas.push_back({TipoLinha::Total, "Total Cancelamentos", formata(cancelados), true});
    return r;
}

std::vector<LinhaTotal> totaisFormas(const std::vector<LinhaPagamento> &linhas, bool liquido) {
    std::map<std::string, Currency> porForma;
    for (const auto &[chave, g] : agruparPagamentos(linhas, false, false, true, {}))
        porForma[g.forma] += liquido ? g.total - g.troco : g.total;
    if (!liquido)
        for (const auto &[chave, g] : agruparPagamentos(linhas, true, false, true, {}))
            porForma[g.forma] += g.total;
    std::vector<LinhaTotal> r;
    for (const auto &[forma, soma] : porForma)
        r.push_back({std::to_string(r.size() + 1), forma, formataMilhar(soma)});
    return r;
}

} // namespace

ResultadoFechamento ResumoFechamento(Conexao &c, const ParametrosFechamento &p) {
    auto produtos = adiantarProdutos(c, p);
    return resumo(c, p, lerPagamentos(c, p, p.InicioPeriodo, p.FimPeriodo), std::move(produtos));
}

ResultadoFechamento ResumoFechamentoSimples(Conexao &c, const ParametrosFechamento &p) {
    return simples(c, p, lerPagamentos(c, p, p.InicioPeriodo, p.FimPeriodo));
}

ResultadoFechamento MontarFechamento(Conexao &c, const ParametrosFechamento &p) {
    return p.TIPO_Z != 0 ? ResumoFechamento(c, p) : ResumoFechamentoSimples(c, p);
}

std::vector<LinhaTotal> TotaisFechamentoFormas(Conexao &c, const ParametrosFechamento &p, bool liquido) {
    const auto [ini, fim] = soDatas(p);
    return totaisFormas(lerPagamentos(c, p, ini, fim), liquido);
}

FechamentoJanela MontarFechamentoJanela(Conexao &c, const ParametrosFechamento &p) {
    // The grid's days hold the summary's period: one pass over the payments serves both.
    const auto [ini, fim] = soDatas(p);
    // The simple summary lists no products.
    auto produtos = p.TIPO_Z != 0 ? adiantarProdutos(c, p) : ProdutosAdiantados{};
    const auto linhas = lerPagamentos(c, p, ini, fim, std::pair{p.InicioPeriodo, p.FimPeriodo});
    const auto periodo = doPeriodo(linhas);
    FechamentoJanela j;
    j.resumo = p.TIPO_Z != 0 ? resumo(c, p, periodo, std::move(produtos)) : simples(c, p, periodo);
    j.formas = totaisFormas(linhas, p.TIPO_Z != 0);
    j.outros = TotaisFechamentoOutros(c, p);
    return j;
}

std::vector<LinhaTotal> TotaisFechamentoOutros(Conexao &c, const ParametrosFechamento &p) {
    const auto [ini, fim] = soDatas(p);
    Query q(c, "SELECT n.INDICE, n.DESCRICAO, SUM(n.VALOR) FROM NAO_FISCAL n WHERE " + condPeriodo("n") +
                   condOperador(p, "n.CODVENDEDOR") + " GROUP BY n.INDICE, n.DESCRICAO ORDER BY n.INDICE");
    bindPeriodo(q, ini, fim);
    bindOperador(q, p);
    q.exec();
    std::vector<LinhaTotal> r;
    while (q.next()) {
        std::string id = q.value(0).toString().trimmed().toStdString();
        while (id.size() < 2)
            id = "0" + id;
        r.push_back({id, q.value(1).toString().toStdString(), formataMilhar(centavos(q.value(2)))});
    }
    return r;
}

int GravarFechamento(Conexao &c, const ResultadoFechamento &r, const QDateTime &data, int codCaixa,
                     const std::string &operador) {
    // Advancing first takes the counter's row lock, so two tills never store the same number.
    Query avanca(c, "UPDATE SEQUENCIA SET FECHAMENTO = COALESCE(FECHAMENTO, 0) + 1");
    avanca.exec();
    if (avanca.linhasAfetadas() < 1)
        throw EBancoDados("A tabela SEQUENCIA não tem a linha dos contadores do caixa.");
    Query le(c, "SELECT FECHAMENTO FROM SEQUENCIA");
    le.exec();
    if (!le.next())
        throw EBancoDados("A tabela SEQUENCIA não tem a linha dos contadores do caixa.");
    const int codigo = static_cast<int>(le.inteiro("FECHAMENTO") - 1);

    static constexpr const char *kColunas[11] = {"F_DINHEIRO", "F_CHEQUE",   "F_CART_CRED", "F_CART_DEB",
                                                 "F_CRED_LJ",  "F_VALE_ALI", "F_VALE_REF",  "F_VALE_PRE",
                                                 "F_VALE_COM", "F_CONVENIO", "F_OUTROS"};
    std::string colunas =
        "CODIGO, DATA, COD_CAIXA, OPERADOR, SANGRIA, SUPRIMENTO, JSON, ERRO_ENVIO, EX, WEB_EX";
    std::string valores = ":CODIGO, :DATA, :COD_CAIXA, :OPERADOR, :SANGRIA, :SUPRIMENTO, :JSON, '', 0, 0";
    for (const char *col : kColunas) {
        colunas += std::string(", ") + col;
        valores += std::string(", :") + col;
    }
    Query ins(c, "INSERT INTO FECHAMENTOS (" + colunas + ") VALUES (" + valores + ")");
    ins.bind(":CODIGO", codigo)
        .bind(":DATA", QVariant(data))
        .bind(":COD_CAIXA", codCaixa)
        .bind(":OPERADOR", operador)
        .bind(":SANGRIA", r.TotalSangriaFechamento.ToDouble())
        .bind(":SUPRIMENTO", r.TotalSuprimentoFechamento.ToDouble())
        .bind(":JSON", QVariant(QByteArray::fromStdString(r.RegistroFechamento)));
    for (size_t i = 0; i < 11; ++i)
        ins.bind((std::string(":") + kColunas[i]).c_str(), r.TotalTipoFechamento[i].ToDouble());
    ins.exec();
    return codigo;
}

} // namespace zv::backoffice
