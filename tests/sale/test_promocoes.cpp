// The promotions of PROMOCAO over the open coupon's items: the trigger kinds and discount rules, the
// conditions on the consumer and the total, validity, and a promotion that cannot be computed (logged,
// the others still counted).

#include "sale/FakesVenda.h"

#include "sale/Promocoes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zv::sale {
namespace {

// The line total is quantity times price, rounded only on conversion to Currency. A cancelled line
// keeps its total, so whoever sums the lines must leave it out.
ItemCupom Linha(const char *codigo, double qtde, double preco, const char *grupo = "",
                const char *subgrupo = "", bool cancelado = false) {
    ItemCupom i;
    i.codigo = codigo;
    i.quantidade = qtde;
    i.unitario = base::Currency::FromDouble(preco);
    i.total = base::Currency::FromDouble(qtde * preco);
    i.grupo = grupo;
    i.subGrupo = subgrupo;
    i.cancelado = cancelado;
    return i;
}

// One row of PROMOCAO. The cases fill it by position and may stop after desconto: the defaults
// then give an active promotion with no condition on consumer or total, valid to the end of 2026.
struct LinhaPromocao {
    const char *codigo;
    int tipoEntrada;
    const char *entrada;
    double qtEntrada;
    int tipoDesc;
    double desconto;
    int cliIdent = 0;
    double maiorQue = 0;
    int ativo = 1;
    const char *fim = "2026-12-31 23:59:59";
};

// Each case writes its promotions to the database, fills the open coupon in the session, runs
// AplicaPromocoes and checks both the discount and what was logged.
TEST(Promocoes, CasosDaTabelaPromocao) {
    struct Caso {
        const char *nome;
        std::vector<ItemCupom> linhas;
        std::vector<LinhaPromocao> promocoes;
        double esperado;
        const char *log = nullptr; // a line the log must hold
        const char *cpf = "";
    };
    // Seven units at 4 make a total of 28. A trigger of 3 units fires twice and leaves one unit
    // over.
    const std::vector<ItemCupom> seteA4 = {Linha("10", 7, 4)};
    // Four lines of one unit under three product codes: no code reaches 3 units alone, so the
    // group and subgroup cases pass only if quantities are added across products. Three units at 5
    // cost 15, and a set price of 12 gives 3 off.
    const std::vector<ItemCupom> grupo = {Linha("30", 1, 5, "7", "9"), Linha("31", 1, 5, "7", "9"),
                                          Linha("30", 1, 5, "7", "9"), Linha("32", 1, 5, "7", "9")};
    // The combination text lists pairs of code and quantity, so "10;2;20;1;" means two of 10 and
    // one of 20. They cost 2 x 3 + 5 = 11, and a fixed price of 9 takes 2 off. QT_ENTRADA is 0 in
    // these cases and raises no error.
    const std::vector<ItemCupom> combinacao = {Linha("10", 2, 3), Linha("20", 1, 5)};
    // Discounts of several promotions add up over the same units: P1 gives 8 and P2, fired once by
    // all seven units, gives 1, hence 9. The minimum total is inclusive, as 28 passes and 28.01
    // does not. An unknown discount rule is logged as an error, whereas an unknown trigger kind
    // gives no discount and no error line.
    const Caso casos[] = {
        {"leve 3 pague 2", seteA4, {{"P1", tepProduto, "10", 3, 2, 1}}, 8.00},
        {"conjunto por 10", seteA4, {{"P1", tepProduto, "10", 3, 4, 10}}, 8.00},
        {"percentual da unidade", seteA4, {{"P1", tepProduto, "10", 3, 1, 25}}, 2.00},
        {"valor fixo por gatilho", seteA4, {{"P1", tepProduto, "10", 3, 0, 1.5}}, 3.00},
        {"unidade a preco fixo", seteA4, {{"P1", tepProduto, "10", 3, 3, 3}}, 2.00},
        {"grupo 1,1,1,1", grupo, {{"P1", tepGrupo, "7", 3, 4, 12}}, 3.00},
        {"subgrupo 1,1,1,1", grupo, {{"P1", tepSubGrupo, "9", 3, 4, 12}}, 3.00},
        {"combinacao", combinacao, {{"P1", tepCombinacao, "10;2;20;1;", 0, 3, 9}}, 2.00},
        {"combinacao sem o ultimo ;", combinacao, {{"P1", tepCombinacao, "10;2;20;1", 0, 3, 9}}, 2.00},
        {"combinacao incompleta",
         {Linha("10", 1, 3), Linha("20", 1, 5)},
         {{"P1", tepCombinacao, "10;2;20;1;", 0, 3, 9}},
         0},
        {"cancelado nao conta",
         {Linha("10", 6, 4), Linha("10", 1, 4, "", "", true)},
         {{"P1", tepProduto, "10", 3, 2, 1}},
         8.00},
        {"gatilho nao alcancado", {Linha("10", 2, 4)}, {{"P1", tepProduto, "10", 3, 4, 10}}, 0},
        {"sem consumidor", seteA4, {{"P1", tepProduto, "10", 3, 2, 1, 1}}, 0},
        {"consumidor identificado",
         seteA4,
         {{"P1", tepProduto, "10", 3, 2, 1, 1}},
         8.00,
         nullptr,
         "52998224725"},
        {"total abaixo do minimo", seteA4, {{"P1", tepProduto, "10", 3, 2, 1, 0, 28.01}}, 0},
        {"total no minimo", seteA4, {{"P1", tepProduto, "10", 3, 2, 1, 0, 28}}, 8.00},
        {"vencida", seteA4, {{"P1", tepProduto, "10", 3, 2, 1, 0, 0, 1, "2026-12-14 10:00:00"}}, 0},
        {"inativa", seteA4, {{"P1", tepProduto, "10", 3, 2, 1, 0, 0, 0}}, 0},
        {"quantidade zero e as outras valem",
         seteA4,
         {{"P0", tepProduto, "10", 0, 2, 1},
          {"P1", tepProduto, "10", 3, 2, 1},
          {"P2", tepProduto, "10", 7, 0, 1}},
         9.00,
         "Erro ao computar promoção P0, motivo: "},
        {"grupo com quantidade menor que 1",
         grupo,
         {{"PG", tepGrupo, "7", 0.5, 0, 1}},
         0,
         "Erro ao computar promoção PG, motivo: "},
        {"codigo que nao e numero",
         seteA4,
         {{"PX", tepProduto, "dez", 3, 2, 1}},
         0,
         "Erro ao computar promoção PX, motivo: 'dez' não é um número inteiro válido"},
        {"regra desconhecida",
         seteA4,
         {{"PR", tepProduto, "10", 3, 7, 1}, {"P1", tepProduto, "10", 3, 2, 1}},
         8.00,
         "Erro ao computar promoção PR, motivo: tipo de desconto 7 desconhecido"},
        {"entrada desconhecida", seteA4, {{"PE", 9, "10", 3, 2, 1}}, 0},
    };
    test::SessaoTeste t;
    auto s = t.NovaSessao();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one database and session, so rows left by the previous case would add
        // their discounts to this one.
        t.b.Sql("DELETE FROM PROMOCAO");
        for (const auto &p : c.promocoes) {
            platform::db::Query q(
                *t.b.conexao,
                "INSERT INTO PROMOCAO (CODIGO, ATIVO, DESCRICAO, TIPO_ENTRADA, ENTRADA, QT_ENTRADA, "
                "TIPO_DESC, DESCONTO, DATA_INICIO, DATA_FIM, C_MAIORQUE, C_CLI_IDENT) VALUES (:C, "
                ":A, 'PROMO', :TE, :E, :QT, :TD, :D, :INICIO, :FIM, :MQ, :CI)");
            // Every promotion starts on 1 December 2026. The cases expect the session's time to
            // lie after that, past the end date of "vencida" and before the default end.
            q.bind(":C", p.codigo)
                .bind(":A", p.ativo)
                .bind(":TE", p.tipoEntrada)
                .bind(":E", p.entrada)
                .bind(":QT", p.qtEntrada)
                .bind(":TD", p.tipoDesc)
                .bind(":D", p.desconto)
                .bind(":FIM", QDateTime::fromString(QString::fromLatin1(p.fim),
                                                    QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .bind(":INICIO", QDateTime(QDate(2026, 12, 1), QTime(0, 0)))
                .bind(":MQ", p.maiorQue)
                .bind(":CI", p.cliIdent)
                .exec();
        }
        s->LimpaItensCupom();
        s->cupomAberto.total = base::Currency();
        for (const ItemCupom &i : c.linhas) {
            s->cupomAberto.itens.push_back(i);
            // Cancelled lines stay out of the total, which the minimum-total condition is compared
            // with.
            if (i.vivo())
                s->cupomAberto.total += i.total;
        }
        // Set in every case, even to empty, or the consumer of an earlier case would still count
        // as identified.
        s->cupomAberto.consumidor.cpf = c.cpf;
        const std::string logAntes = t.b.Log();
        // A stale value that AplicaPromocoes must overwrite. Without it, a case expecting 0 could
        // pass although nothing was computed.
        s->cupomAberto.descontoPromocoes = 99;
        s->AplicaPromocoes();
        EXPECT_FALSE(std::isnan(s->cupomAberto.descontoPromocoes));
        EXPECT_NEAR(s->cupomAberto.descontoPromocoes, c.esperado, 1e-9);
        // Keeps only what this case logged, so an error from an earlier case cannot satisfy or
        // fail the check below.
        const std::string log = t.b.Log().substr(logAntes.size());
        if (c.log)
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Erro ao computar promoção"), std::string::npos) << log;
    }
}

TEST(Promocoes, RegrasDeUmGatilho) {
    struct Caso {
        int tipo;
        double esperado;
    };
    // A = 4 (unit or combination price), B = 1,5, D = 12 (the set's price).
    const Caso casos[] = {{0, 1.5}, {1, 0.06}, {2, 6}, {3, 2.5}, {4, 10.5}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo);
        EXPECT_NEAR(CalculaDescontoPromocao(c.tipo, 4, 1.5, 3, 12), c.esperado, 1e-12);
    }
    // Called directly, an unknown rule throws. Through AplicaPromocoes the same error ends up in
    // the log and the other promotions still count.
    EXPECT_THROW(CalculaDescontoPromocao(5, 4, 1.5, 3, 12), EPromocao);
}

} // namespace
} // namespace zv::sale
