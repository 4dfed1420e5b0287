// Promotions sent by the back office, taken by the till's own import and read by the sale: the entry
// quantity the file may leave out, and the period held from its first to its last minute in the store's
// zone.

#include "sale/FakesVenda.h"

#include "app/ImportacaoWeb.h"
#include "platform/os/Paths.h"
#include "sale/Promocoes.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zv::sale {
namespace {

ItemCupom Linha(const char *codigo, double qtde, double preco) {
    ItemCupom i;
    i.codigo = codigo;
    i.quantidade = qtde;
    i.unitario = base::Currency::FromDouble(preco);
    i.total = base::Currency::FromDouble(qtde * preco);
    return i;
}

// The back office's file with only promotions, taken by the till's own import.
void ImportarPromocoes(test::SessaoTeste &t, const std::string &promocoes) {
    const std::string pasta = platform::os::PastaDoPrograma();
    std::filesystem::create_directories(pasta + "rcv");
    std::ofstream(pasta + "rcv/RECV1.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sync><produtos/><promocoes>" << promocoes
        << "</promocoes><clientes/><funcionarios/><formas/><emitente><id>0</id></emitente></sync>";
    app::TImportacaoWeb imp(*t.b.conexao, t.b.contexto->logs, pasta);
    imp.IniciarWebsync = false;
    ASSERT_TRUE(imp.ImportarArquivo(pasta + "rcv/RECV1.xml")) << t.b.Log();
}

std::string PromocaoXml(const std::string &id, const std::string &entrada, const std::string &extra) {
    return "<p><id>" + id + "</id><descricao>PROMO " + id + "</descricao><tipo>1</tipo><tipo_entrada>0" +
           "</tipo_entrada><entrada>" + entrada + "</entrada><tipo_desconto>1</tipo_desconto><desconto>10" +
           "</desconto>" + extra + "</p>";
}

// The back office's file has no entry quantity: its promotions by product, group or subgroup trigger on
// each unit; one that gives the quantity triggers on that many.
TEST(Promocoes, ImportadaSemQuantidadeDeEntradaValePorUnidade) {
    test::SessaoTeste t;
    const std::string sempre = "<data_indeterminada>true</data_indeterminada>";
    ImportarPromocoes(t, PromocaoXml("91", "10", sempre) +
                             PromocaoXml("92", "20", "<qt_entrada>3</qt_entrada>" + sempre));
    EXPECT_EQ(t.Inteiro("SELECT QT_ENTRADA FROM PROMOCAO WHERE CODIGO = '91'"), 1);
    EXPECT_EQ(t.Inteiro("SELECT QT_ENTRADA FROM PROMOCAO WHERE CODIGO = '92'"), 3);

    auto s = t.NovaSessao();
    // 10 % of 27,90 on each of 2 units; 10 % of 4,00 once for 7 units in threes.
    for (const ItemCupom &i : {Linha("10", 2, 27.90), Linha("20", 7, 4.00)}) {
        s->cupomAberto.itens.push_back(i);
        s->cupomAberto.total += i.total;
    }
    s->AplicaPromocoes();
    EXPECT_NEAR(s->cupomAberto.descontoPromocoes, 2 * 2.79 + 2 * 0.40, 1e-9);
    EXPECT_EQ(t.b.Log().find("Erro ao computar promoção"), std::string::npos) << t.b.Log();
}

// The till's zone for one test, the process's own put back afterwards.
class Fuso {
public:
    explicit Fuso(const char *zona) {
        if (const char *tz = std::getenv("TZ"))
            anterior_ = tz;
        ::setenv("TZ", zona, 1);
        ::tzset();
    }
    ~Fuso() {
        if (anterior_)
            ::setenv("TZ", anterior_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    Fuso(const Fuso &) = delete;
    Fuso &operator=(const Fuso &) = delete;

private:
    std::optional<std::string> anterior_;
};

// A period the back office sends in the store's own zone holds, by the till's clock in that zone, from
// its first minute to its last, with or without daylight time inside it.
TEST(Promocoes, PeriodoImportadoValeDoPrimeiroAoUltimoMinutoNoFusoDaLoja) {
    struct Caso {
        const char *zona;
        QDate inicio, fim; // the period's first and last day, local
    };
    const Caso casos[] = {
        {"America/Sao_Paulo", QDate(2026, 12, 1), QDate(2026, 12, 17)},
        {"America/Manaus", QDate(2026, 12, 1), QDate(2026, 12, 17)},
        // Daylight time began on 04/11/2018 at midnight.
        {"America/Sao_Paulo", QDate(2018, 10, 20), QDate(2018, 11, 20)},
        // Summer time begins on 29/03/2026 and ends on 25/10/2026.
        {"Europe/Lisbon", QDate(2026, 3, 1), QDate(2026, 3, 31)},
        {"Europe/Lisbon", QDate(2026, 10, 1), QDate(2026, 10, 31)},
        {"UTC", QDate(2026, 12, 1), QDate(2026, 12, 17)},
    };
    test::SessaoTeste t;
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.zona) + " " + c.inicio.toString(Qt::ISODate).toStdString());
        const QTimeZone zona(c.zona);
        ASSERT_TRUE(zona.isValid());
        // The file's dates carry the store's offset at each instant.
        const auto iso = [&](QDate d, QTime h) {
            return QDateTime(d, h, zona).toString(Qt::ISODate).toStdString();
        };
        t.b.Sql("DELETE FROM PROMOCAO");
        ImportarPromocoes(t, PromocaoXml("7", "10",
                                         "<data_inicio>" + iso(c.inicio, QTime(0, 0)) +
                                             "</data_inicio><data_fim>" + iso(c.fim, QTime(23, 59, 59)) +
                                             "</data_fim><data_indeterminada>false</data_indeterminada>"));
        Fuso fuso(c.zona);
        const auto vale = [&](QDate d, QTime h) {
            const auto lidas = LerPromocoes(*t.b.conexao, QDateTime(d, h));
            return std::ranges::any_of(lidas, [](const Promocao &p) { return p.CODIGO == "7"; });
        };
        EXPECT_FALSE(vale(c.inicio.addDays(-1), QTime(23, 59)));
        EXPECT_TRUE(vale(c.inicio, QTime(0, 0)));
        EXPECT_TRUE(vale(c.inicio, QTime(1, 0)));
        EXPECT_TRUE(vale(c.fim, QTime(23, 59)));
        EXPECT_FALSE(vale(c.fim.addDays(1), QTime(0, 0)));
        EXPECT_FALSE(vale(c.fim.addDays(1), QTime(1, 0)));
    }
}

} // namespace
} // namespace zv::sale
