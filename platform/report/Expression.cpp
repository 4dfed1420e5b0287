/*
 * Parses report expressions into a tree and evaluates it against a context that supplies field
 * values, columns and row counts. A recursive descent parser builds immutable nodes, one method
 * per precedence level, and the evaluator walks them, leaving functions to a separate routine.
 * Text templates build on this: they split a text into literals and bracketed expressions and join
 * the results when rendered. Syntax errors are raised while parsing, whereas unknown functions,
 * wrong argument counts and division by zero surface only when the node concerned is evaluated.
 */
#include "platform/report/Expression.h"

#include "platform/report/Formato.h"
#include "platform/report/ReportError.h"

#include <cmath>
#include <functional>

namespace zv::platform::report {

struct Expression::Node {
    enum class Tipo { Literal, Ref, Funcao, Unario, Binario };
    Tipo tipo = Tipo::Literal;
    QVariant literal;
    // A Ref without a dataset leaves a empty and puts the name in b; COUNT and SUM rely on that
    // difference.
    QString a, b; // Ref: dataset and name; Funcao/Unario/Binario: the name or operator in a
    std::vector<std::shared_ptr<const Node>> filhos;
};

using Node = Expression::Node;
using NodePtr = std::shared_ptr<const Node>;

namespace {

// Booleans count as numbers, so true + 1 gives 2.
bool ehNumero(const QVariant &v) {
    return ValorNumerico(v) || v.metaType().id() == QMetaType::Bool;
}

QString texto(const QVariant &v) {
    return TextoDoValor(v);
}

// Never fails: null and text that is not a number count as 0. A decimal comma is accepted, so
// "1,5" gives 1.5.
double numero(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return 0;
    if (ehNumero(v))
        return v.toDouble();
    QString s = v.toString().trimmed();
    s.replace(',', '.');
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? d : 0;
}

// Keeps whole results as integers, so 1.5 + 1.5 gives the integer 3. The limit of 9e15 lies just
// below 2^53, up to which a double holds every integer exactly.
QVariant inteiroSePossivel(double d) {
    if (std::fabs(d) < 9e15 && d == std::floor(d))
        return QVariant(static_cast<qlonglong>(d));
    return QVariant(d);
}

// From loosest to tightest the levels are or, and, not, comparison, sum, product, unary minus and
// primary. Each method parses the next tighter level first and leaves p_ after what it consumed.
// The text is held by reference, so it must outlive the parser.
class Parser {
public:
    explicit Parser(const QString &t) : t_(t) {}

    NodePtr run() {
        NodePtr n = ou();
        espacos();
        // Anything left over is an error. Without this test "1 2" would silently evaluate to 1.
        if (p_ < t_.size())
            erro(QStringLiteral("texto inesperado \"%1\"").arg(t_.mid(p_)));
        return n;
    }

private:
    [[noreturn]] void erro(const QString &motivo) const {
        throw ReportError(QStringLiteral("Expressão inválida \"%1\": %2.").arg(t_, motivo).toStdString());
    }
    void espacos() {
        while (p_ < t_.size() && t_[p_].isSpace())
            ++p_;
    }
    // Matches a whole word only, so a field called "order" is not taken for "or" followed by
    // "der". On failure only blanks have been skipped, and the caller can try something else.
    bool palavra(const char *w) {
        espacos();
        const QString pw = QString::fromLatin1(w);
        if (t_.mid(p_, pw.size()).compare(pw, Qt::CaseInsensitive) != 0)
            return false;
        const int fim = p_ + static_cast<int>(pw.size());
        if (fim < t_.size() && (t_[fim].isLetterOrNumber() || t_[fim] == '_'))
            return false;
        p_ = fim;
        return true;
    }
    // Tests a plain prefix, so "<" also matches the start of "<=". Callers must try the longer
    // operators first.
    bool simbolo(const char *s) {
        espacos();
        const QString ps = QString::fromLatin1(s);
        if (t_.mid(p_, ps.size()) != ps)
            return false;
        p_ += static_cast<int>(ps.size());
        return true;
    }
    static NodePtr binario(const QString &op, NodePtr l, NodePtr r) {
        auto n = std::make_shared<Node>();
        n->tipo = Node::Tipo::Binario;
        n->a = op;
        n->filhos = {std::move(l), std::move(r)};
        return n;
    }
    NodePtr ou() {
        NodePtr l = e();
        // Looping and wrapping the tree built so far makes the operators group from the left.
        while (palavra("or"))
            l = binario("or", l, e());
        return l;
    }
    NodePtr e() {
        NodePtr l = nao();
        while (palavra("and"))
            l = binario("and", l, nao());
        return l;
    }
    // Sits above comparison, so "not a = b" means not (a = b). The recursion allows "not not a".
    NodePtr nao() {
        if (palavra("not")) {
            auto n = std::make_shared<Node>();
            n->tipo = Node::Tipo::Unario;
            n->a = "not";
            n->filhos = {nao()};
            return n;
        }
        return comparacao();
    }
    NodePtr comparacao() {
        NodePtr l = soma();
        // The two-character operators come first, otherwise "a <= b" would be read as "<" followed
        // by a stray "=". A comparison is not chained: in "a = b = c" the second "=" is left over
        // and rejected, unless parentheses are used.
        for (const char *op : {"<>", "<=", ">=", "=", "<", ">"})
            if (simbolo(op))
                return binario(QString::fromLatin1(op), l, soma());
        return l;
    }
    NodePtr soma() {
        NodePtr l = produto();
        for (;;) {
            // Grouping from the left matters for subtraction: 10 - 3 - 2 becomes (10 - 3) - 2 = 5,
            // not 9.
            if (simbolo("+"))
                l = binario("+", l, produto());
            else if (simbolo("-"))
                l = binario("-", l, produto());
            else
                return l;
        }
    }
    NodePtr produto() {
        NodePtr l = unario();
        for (;;) {
            if (simbolo("*"))
                l = binario("*", l, unario());
            else if (simbolo("/"))
                l = binario("/", l, unario());
            else
                return l;
        }
    }
    // Binds tighter than the product, so -2 * 3 is (-2) * 3. The recursion accepts "--2".
    NodePtr unario() {
        if (simbolo("-")) {
            auto n = std::make_shared<Node>();
            n->tipo = Node::Tipo::Unario;
            n->a = "-";
            n->filhos = {unario()};
            return n;
        }
        return primario();
    }
    QString aspas(QChar q) {
        // p_ is on the opening quote; a doubled quote inside stands for one.
        QString r;
        ++p_;
        for (;;) {
            if (p_ >= t_.size())
                erro(QStringLiteral("aspas sem fechamento"));
            if (t_[p_] == q) {
                // In 'D''Or' the second and third quotes are adjacent, so one quote is added and
                // reading goes on, giving D'Or.
                if (p_ + 1 < t_.size() && t_[p_ + 1] == q) {
                    r += q;
                    p_ += 2;
                    continue;
                }
                ++p_;
                return r;
            }
            r += t_[p_++];
        }
    }
    QString identificador() {
        espacos();
        const int ini = p_;
        while (p_ < t_.size() && (t_[p_].isLetterOrNumber() || t_[p_] == '_'))
            ++p_;
        // An empty name means that no operand starts here, so this is where "1 + )" is reported.
        if (ini == p_)
            erro(p_ < t_.size() ? QStringLiteral("símbolo inesperado \"%1\"").arg(t_[p_])
                                : QStringLiteral("fim inesperado"));
        return t_.mid(ini, p_ - ini);
    }
    // The order of the tests decides the meaning: quoted text, number, parenthesis, true or false,
    // function call, and last a reference. A bare true or false is therefore never read as a field
    // name.
    NodePtr primario() {
        espacos();
        if (p_ >= t_.size())
            erro(QStringLiteral("fim inesperado"));
        const QChar c = t_[p_];
        auto n = std::make_shared<Node>();
        if (c == '\'') {
            n->literal = aspas('\'');
            return n;
        }
        if (c.isDigit()) {
            const int ini = p_;
            // Takes every digit and dot and leaves the check to the conversion, so "1.2.3" is
            // reported as an invalid number.
            while (p_ < t_.size() && (t_[p_].isDigit() || t_[p_] == '.'))
                ++p_;
            bool ok = false;
            const QString num = t_.mid(ini, p_ - ini);
            const double d = num.toDouble(&ok);
            if (!ok)
                erro(QStringLiteral("número inválido \"%1\"").arg(num));
            // A written dot keeps the value a double: "2.0" is a double, "2" an integer.
            n->literal = num.contains('.') ? QVariant(d) : inteiroSePossivel(d);
            return n;
        }
        if (simbolo("(")) {
            NodePtr dentro = ou();
            if (!simbolo(")"))
                erro(QStringLiteral("falta \")\""));
            return dentro;
        }
        const QString nome = identificador();
        if (nome.compare("true", Qt::CaseInsensitive) == 0 ||
            nome.compare("false", Qt::CaseInsensitive) == 0) {
            n->literal = nome.compare("true", Qt::CaseInsensitive) == 0;
            return n;
        }
        if (simbolo("(")) {
            n->tipo = Node::Tipo::Funcao;
            // Stored in upper case because the evaluator compares against upper-case names; this
            // makes function names case-insensitive.
            n->a = nome.toUpper();
            if (!simbolo(")")) {
                do
                    n->filhos.push_back(ou());
                while (simbolo(","));
                if (!simbolo(")"))
                    erro(QStringLiteral("falta \")\""));
            }
            return n;
        }
        n->tipo = Node::Tipo::Ref;
        espacos();
        if (p_ < t_.size() && t_[p_] == '.') {
            ++p_;
            n->a = nome;
            espacos();
            // Quotes after the dot allow field names with blanks or signs, as in Itens."Valor
            // Total".
            n->b = (p_ < t_.size() && t_[p_] == '"') ? aspas('"') : identificador();
        } else {
            n->b = nome;
        }
        return n;
    }

    const QString &t_;
    int p_ = 0;
};

QVariant avaliar(const Node &n, const ExpressionContext &ctx);

// Arguments are evaluated on demand, at each call of arg. Each branch checks the count first,
// before it touches its children.
QVariant funcao(const Node &n, const ExpressionContext &ctx) {
    auto arg = [&](size_t i) { return avaliar(*n.filhos.at(i), ctx); };
    const size_t argc = n.filhos.size();
    auto exigir = [&](size_t k) {
        if (argc != k)
            throw ReportError(
                QStringLiteral("Função %1 espera %2 argumento(s).").arg(n.a).arg(k).toStdString());
    };
    if (n.a == "SUM") {
        exigir(1);
        // SUM needs the reference itself, not its value, because it walks the whole column. An
        // expression such as SUM(A.X * 2) is refused. Nulls add 0 and an empty column gives 0.
        const Node &ref = *n.filhos[0];
        if (ref.tipo != Node::Tipo::Ref || ref.a.isEmpty())
            throw ReportError("SUM espera um campo: SUM(Dataset.Campo).");
        double soma = 0;
        for (const QVariant &v : ctx.column(ref.a, ref.b))
            soma += numero(v);
        return soma;
    }
    if (n.a == "COUNT") {
        exigir(1);
        // The parser leaves a bare name in b, so here b holds the dataset and a filled a means
        // that a field was given.
        const Node &ref = *n.filhos[0];
        if (ref.tipo != Node::Tipo::Ref || !ref.a.isEmpty())
            throw ReportError("COUNT espera um dataset: COUNT(Dataset).");
        return static_cast<qlonglong>(ctx.rowCount(ref.b));
    }
    if (n.a == "IIF") {
        exigir(3);
        // Only the chosen branch is evaluated, so IIF(x = 0, 0, 10 / x) does not raise a division
        // by zero.
        return ValorVerdadeiro(arg(0)) ? arg(1) : arg(2);
    }
    if (n.a == "FORMATFLOAT") {
        exigir(2);
        // The mask is the first argument and the value the second.
        return FormatarNumero(numero(arg(1)), texto(arg(0)));
    }
    if (n.a == "FORMATDATETIME") {
        exigir(2);
        return FormatarDataHora(arg(1).toDateTime(), texto(arg(0)));
    }
    if (n.a == "TRIM") {
        exigir(1);
        return texto(arg(0)).trimmed();
    }
    if (n.a == "UPPERCASE") {
        exigir(1);
        return texto(arg(0)).toUpper();
    }
    if (n.a == "LOWERCASE") {
        exigir(1);
        return texto(arg(0)).toLower();
    }
    if (n.a == "COPY") {
        exigir(3);
        const int ini = static_cast<int>(numero(arg(1)));
        const int qtd = static_cast<int>(numero(arg(2)));
        // Positions start at 1: COPY('abcdef', 2, 3) takes 3 characters from index 1, "bcd". A
        // start below 1 counts as 1 and a negative length as 0.
        return texto(arg(0)).mid(std::max(ini, 1) - 1, std::max(qtd, 0));
    }
    if (n.a == "LENGTH") {
        exigir(1);
        return static_cast<qlonglong>(texto(arg(0)).size());
    }
    if (n.a == "INTTOSTR") {
        exigir(1);
        // Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return QString::number(static_cast<qlonglong>(std::llround(numero(arg(0)))));
    }
    if (n.a == "FLOATTOSTR") {
        exigir(1);
        return NumeroCurto(numero(arg(0)));
    }
    throw ReportError(QStringLiteral("Função desconhecida \"%1\".").arg(n.a).toStdString());
}

// Returns -1, 0 or 1 for numbers and dates, and a negative, zero or positive value for texts. Null
// counts as 0 only against a number. Pairs that are neither numeric nor both dates are compared as
// text, with regard to case.
int comparar(const QVariant &l, const QVariant &r) {
    const bool lnum = ehNumero(l) || l.isNull();
    const bool rnum = ehNumero(r) || r.isNull();
    if (lnum && rnum && (ehNumero(l) || ehNumero(r))) {
        const double a = numero(l), b = numero(r);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (l.metaType().id() == QMetaType::QDateTime && r.metaType().id() == QMetaType::QDateTime) {
        const auto a = l.toDateTime(), b = r.toDateTime();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    return QString::compare(texto(l), texto(r));
}

QVariant avaliar(const Node &n, const ExpressionContext &ctx) {
    switch (n.tipo) {
    case Node::Tipo::Literal:
        return n.literal;
    case Node::Tipo::Ref:
        return ctx.value(n.a, n.b);
    case Node::Tipo::Funcao:
        return funcao(n, ctx);
    case Node::Tipo::Unario: {
        const QVariant v = avaliar(*n.filhos[0], ctx);
        if (n.a == "not")
            return !ValorVerdadeiro(v);
        // Integers and booleans are negated as integers, which avoids a detour through double;
        // everything else goes through numero, so a null gives zero.
        return ehNumero(v) && v.metaType().id() != QMetaType::Double ? QVariant(-v.toLongLong())
                                                                     : QVariant(-numero(v));
    }
    case Node::Tipo::Binario: {
        const QVariant l = avaliar(*n.filhos[0], ctx);
        // The right side is evaluated only when the left does not settle the result, so "x <> 0
        // and 10 / x > 1" does not divide by zero. This is why the right operand is read after
        // these two tests.
        if (n.a == "and")
            return ValorVerdadeiro(l) && ValorVerdadeiro(avaliar(*n.filhos[1], ctx));
        if (n.a == "or")
            return ValorVerdadeiro(l) || ValorVerdadeiro(avaliar(*n.filhos[1], ctx));
        const QVariant r = avaliar(*n.filhos[1], ctx);
        if (n.a == "+") {
            // One operand that is neither null nor a number turns the sum into a joining of texts.
            // A null alone does not: null + 5 gives 5.
            const bool lt = !ehNumero(l) && !l.isNull();
            const bool rt = !ehNumero(r) && !r.isNull();
            if (lt || rt)
                return texto(l) + texto(r);
            return inteiroSePossivel(numero(l) + numero(r));
        }
        if (n.a == "-")
            return inteiroSePossivel(numero(l) - numero(r));
        if (n.a == "*")
            return inteiroSePossivel(numero(l) * numero(r));
        if (n.a == "/") {
            const double b = numero(r);
            // A null divisor, or one that is not numeric text, also counts as 0 and raises the
            // error. The quotient stays a double even when whole, unlike the other operators.
            if (b == 0)
                throw ReportError("Divisão por zero na expressão.");
            return numero(l) / b;
        }
        const int c = comparar(l, r);
        if (n.a == "=")
            return c == 0;
        if (n.a == "<>")
            return c != 0;
        if (n.a == "<")
            return c < 0;
        if (n.a == ">")
            return c > 0;
        if (n.a == "<=")
            return c <= 0;
        // What remains is ">=", the last operator the parser produces.
        return c >= 0;
    }
    }
    return {};
}

// Lists qualified references in the order they appear, repeats included; bare names are not
// collected.
void coletarDatasets(const Node &n, std::vector<QString> &out) {
    if (n.tipo == Node::Tipo::Ref && !n.a.isEmpty())
        out.push_back(n.a);
    for (const auto &f : n.filhos)
        coletarDatasets(*f, out);
}

} // namespace

// Raises rather than returning an empty column, so SUM over an unknown dataset does not pass as 0.
std::vector<QVariant> ExpressionContext::column(const QString &dataset, const QString &) const {
    throw ReportError(QStringLiteral("Dataset \"%1\" desconhecido.").arg(dataset).toStdString());
}

int ExpressionContext::rowCount(const QString &dataset) const {
    throw ReportError(QStringLiteral("Dataset \"%1\" desconhecido.").arg(dataset).toStdString());
}

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

Expression Expression::parse(const QString &texto) {
    Expression e;
    // The text is stored before parsing because the parser refers to it, and it is kept for the
    // error messages of evaluate.
    e.texto_ = texto;
    Parser p(e.texto_);
    e.raiz_ = p.run();
    return e;
}

// An expression that was never parsed has no tree and gives null. Errors raised during evaluation
// do not carry the expression, so its text is added here.
QVariant Expression::evaluate(const ExpressionContext &ctx) const {
    if (!raiz_)
        return {};
    try {
        return avaliar(*raiz_, ctx);
    } catch (const ReportError &e) {
        throw ReportError(QStringLiteral("%1 (expressão \"%2\")")
                              .arg(QString::fromStdString(e.what()), texto_)
                              .toStdString());
    }
}

std::vector<QString> Expression::datasets() const {
    std::vector<QString> out;
    if (raiz_)
        coletarDatasets(*raiz_, out);
    return out;
}

// Conditions accept any type: null is false, a number is true unless 0, and a text is true only as
// "true" in any case or "1", blanks around it ignored.
bool ValorVerdadeiro(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (ehNumero(v))
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    return s.compare("true", Qt::CaseInsensitive) == 0 || s == "1";
}

// "Total: [SUM(Itens.Valor)] un" becomes the literal "Total: ", an expression and the literal "
// un". A syntax error in a bracket raises ReportError here, and so does an empty "[]".
TextTemplate TextTemplate::parse(const QString &t) {
    TextTemplate tt;
    QString literal;
    int i = 0;
    while (i < t.size()) {
        if (t[i] != '[') {
            literal += t[i++];
            continue;
        }
        // Find the closing bracket, skipping quoted texts inside the expression.
        int j = i + 1;
        // Null while outside quotes, otherwise the quote that must close. A "]" inside quotes does
        // not end the expression, and a doubled quote simply closes and reopens.
        QChar aspa;
        while (j < t.size()) {
            const QChar c = t[j];
            if (!aspa.isNull()) {
                if (c == aspa)
                    aspa = QChar();
            } else if (c == '\'' || c == '"') {
                aspa = c;
            } else if (c == ']') {
                break;
            }
            ++j;
        }
        if (j >= t.size()) { // no closing bracket: plain text
            // Keeps the "[" and all that follows it. An unclosed quote inside the brackets leads
            // here too.
            literal += t.mid(i);
            break;
        }
        if (!literal.isEmpty())
            tt.partes_.push_back({literal, nullptr});
        literal.clear();
        tt.partes_.push_back({{}, std::make_shared<Expression>(Expression::parse(t.mid(i + 1, j - i - 1)))});
        i = j + 1;
    }
    if (!literal.isEmpty())
        tt.partes_.push_back({literal, nullptr});
    return tt;
}

// The mask is applied to the expression values only; literals are copied unchanged.
QString TextTemplate::render(const ExpressionContext &ctx, const QString &mascara) const {
    QString r;
    for (const auto &p : partes_)
        r += p.expr ? TextoDoValor(p.expr->evaluate(ctx), mascara) : p.literal;
    return r;
}

bool TextTemplate::hasExpressions() const {
    for (const auto &p : partes_)
        if (p.expr)
            return true;
    return false;
}

// A dataset used in several expressions appears several times, so callers that need distinct names
// must remove the repeats.
std::vector<QString> TextTemplate::datasets() const {
    std::vector<QString> out;
    for (const auto &p : partes_)
        if (p.expr)
            for (auto &d : p.expr->datasets())
                out.push_back(d);
    return out;
}

} // namespace zv::platform::report
