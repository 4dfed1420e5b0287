#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace zv::platform::report {

// What an expression can read while a report prints.
class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    // `Dataset.Field` of the current row (dataset not empty), or a plain name: a report variable,
    // Page, TotalPages, Line, Date, Time. Raises ReportError for a name it does not know.
    virtual QVariant value(const QString &dataset, const QString &nome) const = 0;
    // Every value of a field over all rows of its dataset (for SUM), and a dataset's row count (for
    // COUNT). Raise ReportError for an unknown dataset or field.
    virtual std::vector<QVariant> column(const QString &dataset, const QString &nome) const;
    virtual int rowCount(const QString &dataset) const;
};

// The expressions of our templates. No scripting: field and variable references, literals in single
// quotes (doubled inside), numbers, + - * /, = <> < > <= >=, and/or/not, parentheses and a short list
// of functions: IIF, FormatFloat(mask, value), FormatDateTime(mask, value), Trim, UpperCase,
// LowerCase, Copy(text, start, count), Length, IntToStr, FloatToStr, and the totals SUM(Dataset.Field)
// (nulls left out) and COUNT(Dataset) over every row of a dataset. Values a variable holds are
// data, never parsed again.
class Expression {
public:
    // Raises ReportError with the text and the reason when the expression cannot be read.
    static Expression parse(const QString &texto);

    QVariant evaluate(const ExpressionContext &ctx) const;
    const QString &text() const { return texto_; }
    // Names of datasets the expression reads (for telling which data band a text belongs to).
    std::vector<QString> datasets() const;

    struct Node;

    Expression();
    ~Expression();
    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;

private:
    QString texto_;
    std::shared_ptr<const Node> raiz_;
};

// A text with embedded "[expression]" parts, as the text objects of a template hold.
class TextTemplate {
public:
    static TextTemplate parse(const QString &texto);

    // The literal parts as they stand and each expression's value through `mascara`.
    QString render(const ExpressionContext &ctx, const QString &mascara) const;
    bool hasExpressions() const;
    std::vector<QString> datasets() const;

private:
    struct Parte {
        QString literal;
        std::shared_ptr<Expression> expr;
    };
    std::vector<Parte> partes_;
};

// True when a value counts as true in a condition: booleans, non-zero numbers, the texts "True" (any case)
// and "1".
bool ValorVerdadeiro(const QVariant &v);

} // namespace zv::platform::report
