/*
 * Checks the data side of reports: a dataset of typed fields and rows, the expressions that
 * compute with such values, and text templates with expressions in brackets. Expressions are
 * parsed first and then evaluated against a context that supplies the named values; here a small
 * fixed context does so, and no dataset or report is needed.
 */
#include "platform/report/DataSet.h"
#include "platform/report/Expression.h"
#include "platform/report/ReportError.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zv::platform::report;

TEST(DataSet, CamposTipadosCorteENulos) {
    DataSet ds("Pagamento");
    ds.addField("tPag", FieldType::String, 5);
    ds.addField("vPag", FieldType::Float);
    ds.addField("Qtde", FieldType::Integer);
    ds.addField("Pago", FieldType::Boolean);
    ds.addField("Data", FieldType::DateTime);
    EXPECT_THROW(ds.addField("TPAG", FieldType::String), ReportError);
    EXPECT_THROW(ds.setValue("tPag", "x"), ReportError); // no row yet

    ds.append();
    ds.setValue("TPAG", "Dinheiro"); // names without regard to case; cut to the field's size
    // Values are converted to the field's type on the way in: the text 12.5 is kept as a Double,
    // and 3.0 as an integer.
    ds.setValue("vpag", QString("12.5"));
    ds.setValue("Qtde", 3.0);
    ds.setValue("Pago", 1);
    EXPECT_EQ(ds.value(0, "tpag").toString().toStdString(), "Dinhe");
    EXPECT_EQ(ds.value(0, "vPag").metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(ds.value(0, "vPag").toDouble(), 12.5);
    EXPECT_EQ(ds.value(0, "Qtde").toLongLong(), 3);
    EXPECT_TRUE(ds.value(0, "Pago").toBool());
    EXPECT_TRUE(ds.value(0, "Data").isNull()); // never set: null
    ds.setValue("vPag", QVariant());
    EXPECT_TRUE(ds.value(0, "vPag").isNull());
    EXPECT_THROW(ds.setValue("Troco", 1), ReportError);

    ds.append();
    EXPECT_EQ(ds.rowCount(), 2);
    EXPECT_TRUE(ds.value(1, "tPag").isNull());
    // Clearing drops the rows and keeps the field list, so the set can be filled again.
    ds.clear();
    EXPECT_EQ(ds.rowCount(), 0);
    EXPECT_EQ(ds.fieldCount(), 5);
}

namespace {

// Supplies fixed values: two-part names reach it with their dataset, bare names with an empty one.
// A name it does not know throws, which the failing cases rely on.
struct Contexto : ExpressionContext {
    QVariant value(const QString &dataset, const QString &nome) const override {
        if (dataset.compare("Parametros", Qt::CaseInsensitive) == 0) {
            if (nome.compare("QrCodeLateral", Qt::CaseInsensitive) == 0)
                return QString("S");
            if (nome.compare("Casas", Qt::CaseInsensitive) == 0)
                return 2LL;
            if (nome.compare("vTroco", Qt::CaseInsensitive) == 0)
                return QVariant(); // null
            if (nome.compare("Valor", Qt::CaseInsensitive) == 0)
                return 1234.5;
        }
        if (dataset.isEmpty() && nome == "cliente")
            return QString("Joana");
        throw ReportError("desconhecido");
    }
};

} // namespace

TEST(Expression, Avaliacao) {
    struct Case {
        const char *expr;
        const char *esperado;
    };
    // "not" binds tighter than "or": not (2 > 1) or 2 = 2 is True, where negating the whole would
    // give False. A null is not greater than 0. Copy counts from 1, so 7 and 2 take 65 out of
    // 'NFC-e 65', and the length 3 added as text makes 653.
    const Case cases[] = {
        {"Parametros.QrCodeLateral = 'S'", "True"},
        {"Parametros.\"QrCodeLateral\" <> 'S'", "False"},
        {"not (Parametros.Casas > 1) or Parametros.Casas = 2", "True"},
        {"Parametros.Casas * 3 + 1", "7"},
        {"Parametros.Valor / 2", "617,25"},
        {"'Cliente: ' + cliente", "Cliente: Joana"},
        {"'d''Ajuda'", "d'Ajuda"},
        {"IIF(Parametros.vTroco > 0, 'troco', 'sem troco')", "sem troco"},
        {"Parametros.vTroco", ""},
        {"FormatFloat(',0.00', Parametros.Valor)", "1.234,50"},
        {"UpperCase(Trim('  ab c '))", "AB C"},
        {"Copy('NFC-e 65', 7, 2) + IntToStr(Length('abc'))", "653"},
        {"-Parametros.Casas + 1", "-1"},
        {"Parametros.Casas >= 2 and Parametros.Casas <= 2", "True"},
    };
    Contexto ctx;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expr);
        const QVariant v = Expression::parse(c.expr).evaluate(ctx);
        // evaluate returns typed values, so the test writes them out itself, with a decimal comma
        // for doubles: 617.25 becomes 617,25.
        const QString s = v.metaType().id() == QMetaType::Bool ? (v.toBool() ? "True" : "False")
                          : v.metaType().id() == QMetaType::Double
                              ? QString::number(v.toDouble()).replace('.', ',')
                              : v.toString();
        EXPECT_EQ(s.toStdString(), c.esperado);
    }
    // Broken syntax fails in parse already, before a value is asked for.
    for (const char *ruim : {"1 +", "(1", "'aberta", "Ds.", "1 2", "a = = b"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(Expression::parse(ruim), ReportError);
    }
    // Unknown names, a division by zero and totals in a context that only supplies single values
    // end in a ReportError, not in a null or a zero.
    EXPECT_THROW(Expression::parse("Nada.Campo").evaluate(ctx), ReportError);
    EXPECT_THROW(Expression::parse("Funcao(1)").evaluate(ctx), ReportError);
    EXPECT_THROW(Expression::parse("1 / 0").evaluate(ctx), ReportError);
    EXPECT_THROW(Expression::parse("SUM(1)").evaluate(ctx), ReportError);
    EXPECT_THROW(Expression::parse("COUNT(Parametros.Valor)").evaluate(ctx), ReportError);
}

TEST(Expression, TextoComColchetes) {
    Contexto ctx;
    // The mask shapes the number and leaves the text value as it is.
    EXPECT_EQ(TextTemplate::parse("Troco: [Parametros.Valor] ([cliente])").render(ctx, ",0.00").toStdString(),
              "Troco: 1.234,50 (Joana)");
    // A bracket inside a quoted text does not end the expression; an unclosed one is plain text.
    EXPECT_EQ(TextTemplate::parse("[IIF(1 = 1, ']', 'x')] fim [aberto").render(ctx, "").toStdString(),
              "] fim [aberto");
    EXPECT_FALSE(TextTemplate::parse("sem expressao").hasExpressions());
}
