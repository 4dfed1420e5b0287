#include "sale/Promocoes.h"

#include "app/Utilitarios.h"
#include "platform/db/Query.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zv::sale {

namespace {

// The discount rules of one trigger: A the unit (or combination) price, B the promotion's value, D the
// triggering set's price.
struct Regra {
    int tipo;
    double (*desconto)(double A, double B, double D);
};
constexpr Regra kRegras[] = {
    {0, [](double, double B, double) { return B; }},
    {1, [](double A, double B, double) { return B * A / 100; }},
    {2, [](double A, double B, double) { return A * B; }},
    {3, [](double A, double B, double) { return A - B; }},
    {4, [](double, double B, double D) { return D - B; }},
};

const Regra *regra(int tipo) {
    const auto it = std::ranges::find(kRegras, tipo, &Regra::tipo);
    return it != std::end(kRegras) ? it : nullptr;
}

// Whole part of a quotient of quantities, the binary noise of the double cut first (0,3 / 0,1 is 3).
long long inteiro(double v) {
    return static_cast<long long>(std::trunc(v + (v >= 0 ? 1e-9 : -1e-9)));
}

long long codigo(const std::string &texto) {
    bool ok = false;
    const long long n = QString::fromStdString(texto).trimmed().toLongLong(&ok);
    if (!ok)
        throw EPromocao("'" + texto + "' não é um número inteiro válido");
    return n;
}

double quociente(double a, double b) {
    if (b == 0)
        throw EPromocao("divisão por zero (quantidade de entrada zero)");
    return a / b;
}

// Products, groups and subgroups: n triggers of QT_ENTRADA units among the matching items.
double porQuantidade(const Promocao &p, const std::vector<ItemCupom> &itens) {
    const long long entrada = codigo(p.ENTRADA);
    double P = 0, T = 0, Tm = 0, Q = 0;
    for (const ItemCupom &i : itens) {
        if (!i.vivo())
            continue;
        if (p.TIPO_ENTRADA == tepProduto) {
            if (codigo(i.codigo) != entrada)
                continue;
        } else {
            const std::string &celula = p.TIPO_ENTRADA == tepGrupo ? i.grupo : i.subGrupo;
            if (QString::fromStdString(celula).trimmed().isEmpty() || codigo(celula) != entrada)
                continue;
        }
        P = i.unitario.ToDouble();
        T += i.total.ToDouble();
        Q += i.quantidade;
        if (p.TIPO_ENTRADA != tepProduto) {
            // The running total at the last whole multiple of the trigger quantity.
            const long long passo = inteiro(p.QT_ENTRADA);
            if (passo == 0)
                throw EPromocao("divisão por zero (quantidade de entrada menor que 1)");
            if (inteiro(Q) % passo == 0)
                Tm = T;
        }
    }
    const long long n = inteiro(quociente(Q, p.QT_ENTRADA));
    // Below the trigger quantity nothing applies (and no set price is divided by zero triggers).
    if (n <= 0)
        return 0;
    const double D = (p.TIPO_ENTRADA == tepProduto ? T : Tm) / static_cast<double>(n);
    return static_cast<double>(n) * CalculaDescontoPromocao(p.TIPO_DESC, P, p.DESCONTO, p.QT_ENTRADA, D);
}

// The combination list "code;qty;code;qty;": a last pair without its ";" counts too.
std::vector<std::string> camposCombinacao(const std::string &entrada) {
    std::vector<std::string> campos;
    const QStringList partes = QString::fromStdString(entrada).split(QLatin1Char(';'));
    for (const QString &c : partes)
        campos.push_back(c.toStdString());
    if (!campos.empty() && QString::fromStdString(campos.back()).trimmed().isEmpty())
        campos.pop_back();
    return campos;
}

// Combinations: n whole combinations among the items, each priced S.
double porCombinacao(const Promocao &p, const std::vector<ItemCupom> &itens) {
    const std::vector<std::string> campos = camposCombinacao(p.ENTRADA);
    const size_t pares = campos.size() / 2;
    double S = 0, L = 0;
    std::optional<long long> menor;
    for (size_t j = 0; j < pares; ++j) {
        const long long produto = codigo(campos[2 * j]);
        const long long qtde = codigo(campos[2 * j + 1]);
        double contagem = 0;
        for (const ItemCupom &i : itens) {
            if (!i.vivo() || codigo(i.codigo) != produto)
                continue;
            contagem += i.quantidade;
            L = static_cast<double>(qtde) * i.unitario.ToDouble();
        }
        S += L;
        const long long vezes = inteiro(quociente(contagem, static_cast<double>(qtde)));
        menor = std::min(menor.value_or(vezes), vezes);
    }
    const long long n = menor.value_or(0);
    if (n <= 0)
        return 0;
    return static_cast<double>(n) * CalculaDescontoPromocao(p.TIPO_DESC, S, p.DESCONTO, 0, S);
}

double descontoDaPromocao(const Promocao &p, const std::vector<ItemCupom> &itens) {
    // An unknown rule gives no discount, and the log says why.
    if (!regra(p.TIPO_DESC))
        throw EPromocao("tipo de desconto " + std::to_string(p.TIPO_DESC) + " desconhecido");
    switch (p.TIPO_ENTRADA) {
    case tepProduto:
    case tepGrupo:
    case tepSubGrupo:
        return porQuantidade(p, itens);
    case tepCombinacao:
        return porCombinacao(p, itens);
    default:
        return 0;
    }
}

} // namespace

double CalculaDescontoPromocao(int tipo, double A, double B, double /*C*/, double D) {
    const Regra *r = regra(tipo);
    if (!r)
        throw EPromocao("tipo de desconto " + std::to_string(tipo) + " desconhecido");
    return r->desconto(A, B, D);
}

double SomaPromocoes(const std::vector<Promocao> &promocoes, const std::vector<ItemCupom> &itens,
                     const CupomPromocao &cupom, const std::function<void(const std::string &)> &log) {
    double soma = 0;
    for (const Promocao &p : promocoes) {
        if (p.C_CLI_IDENT == 1 && !cupom.ConsumidorIdentificado)
            continue;
        if (p.C_MAIORQUE > cupom.TotalCupom)
            continue;
        try {
            soma += descontoDaPromocao(p, itens);
        } catch (const std::exception &e) {
            if (log)
                log("Erro ao computar promoção " + p.CODIGO + ", motivo: " + e.what());
        }
    }
    return soma;
}

std::vector<Promocao> LerPromocoes(platform::db::Conexao &conexao, const QDateTime &agora) {
    // Only the columns read below: this runs after every item, and each column costs its preparation.
    platform::db::Query q(conexao,
                          "select CODIGO, C_CLI_IDENT, C_MAIORQUE, TIPO_ENTRADA, ENTRADA, QT_ENTRADA, "
                          "TIPO_DESC, DESCONTO from promocao where ativo = 1 and data_inicio <= :dt "
                          "and data_fim >= :dt");
    // The periods are kept in UTC, as the back office's file gives them with its offset: the till's
    // clock is compared in the same zone, so a period holds from its first to its last minute whatever
    // the till's zone or daylight time.
    const QDateTime utc = agora.toUTC();
    q.bind(":dt", QDateTime(utc.date(), utc.time())).exec();
    std::vector<Promocao> r;
    while (q.next()) {
        Promocao p;
        p.CODIGO = app::Aparado(q.texto("CODIGO"));
        p.C_CLI_IDENT = static_cast<int>(q.inteiro("C_CLI_IDENT"));
        p.C_MAIORQUE = q.real("C_MAIORQUE");
        p.TIPO_ENTRADA = static_cast<int>(q.inteiro("TIPO_ENTRADA"));
        p.ENTRADA = q.texto("ENTRADA");
        // Rows imported before the file's entry quantity was kept have none: one unit triggers them.
        p.QT_ENTRADA = q.isNull("QT_ENTRADA") ? 1 : q.real("QT_ENTRADA");
        p.TIPO_DESC = static_cast<int>(q.inteiro("TIPO_DESC"));
        p.DESCONTO = q.real("DESCONTO");
        r.push_back(std::move(p));
    }
    return r;
}

} // namespace zv::sale
