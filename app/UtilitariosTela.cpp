/*
 * Converts typed parameters to and from the text kept in CONFIG, checks the fiscal printer's
 * serial number against the till, and runs a small modal input box. Two opposite conversions carry
 * a parameter: ValorParametro makes the stored text and converterParametro reads it back, so a
 * change to one format needs the same change in the other. LerParametro calls GravaParametro for a
 * missing name and then queries again, which means the caller receives even a default as it came
 * back from the database.
 */
#include "app/UtilitariosTela.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/ui/PlataformaUi.h"

#include <QDate>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace zv::app {

using platform::db::Query;

namespace {

QLocale localeBrasil() {
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

} // namespace

int MarcaECF(TContexto &ctx) {
    return ctx.settings.LerInteiro("ECF", "Marca", 0);
}

bool ConfereSerieECF(TContexto &ctx) {
    namespace ui = platform::ui;
    const int marca = MarcaECF(ctx);
    // Repeats only while the reading is "ERRO" and the operator accepts another try; every other
    // path returns.
    for (;;) {
        std::string lido;
        ctx.ECF.NumeroSerieECF(marca, lido);
        // The text read stays in SerieECFLida after the call, whether the check passed or not.
        ctx.modulo.SerieECFLida = base::Aparar(lido);
        // Only the exact text "ERRO" counts as a failed reading; an empty text goes on to the
        // comparison below.
        if (ctx.modulo.SerieECFLida == "ERRO") {
            if (!ui::CaixaMensagem(nullptr,
                                   "Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?",
                                   "Erro", ui::InfoDialogo::Tipo::Erro, true))
                return false;
            continue;
        }
        if (ctx.modulo.SerieECFLida == ctx.modulo.IdECF)
            return true;
        ui::CaixaMensagem(nullptr,
                          "O número de sério do ECF não confere com o registrado no PAF!\rA função não será "
                          "executada!\rMensagem Retornada do ECF: " +
                              ctx.modulo.SerieECFLida,
                          "Erro", ui::InfoDialogo::Tipo::Erro);
        return false;
    }
}

// The type letter may come in either case. An unknown letter gives an empty text instead of an
// error.
std::string ValorParametro(std::string_view tipoTexto, const QVariant &valor) {
    const std::string tipo = base::Maiusculas(tipoTexto);
    if (tipo == "C")
        return valor.toString().toStdString();
    if (tipo == "N") {
        bool ok = false;
        // A text variant is parsed in the Brazilian way, because QVariant's own conversion expects
        // a decimal point and would refuse "1,5". Numeric variants need no parsing and are
        // converted directly.
        const double d = valor.typeId() == QMetaType::QString ? localeBrasil().toDouble(valor.toString(), &ok)
                                                              : valor.toDouble(&ok);
        if (!ok)
            return "0.00";
        // Writes up to 15 significant digits without thousands separators and with a decimal
        // comma, as converterParametro expects: 1234.5 is stored as "1234,5" and reads back as
        // 1234.5.
        return QString::number(d, 'g', 15).replace('.', ',').toStdString();
    }
    if (tipo == "D") {
        QDate data;
        // A date-time loses its hour here, and a text must follow dd/MM/yyyy. A value that gives
        // no valid date is replaced by today's.
        if (valor.typeId() == QMetaType::QDate || valor.typeId() == QMetaType::QDateTime)
            data = valor.toDate();
        else
            data = QDate::fromString(valor.toString(), "dd/MM/yyyy");
        if (!data.isValid())
            data = QDate::currentDate();
        return data.toString("dd/MM/yyyy").toStdString();
    }
    if (tipo == "I") {
        bool ok = false;
        const qlonglong n = valor.toLongLong(&ok);
        return ok ? std::to_string(n) : "0";
    }
    // Only a variant that holds a bool can give "1"; the number 1 or the text "1" gives "0", so
    // callers must pass a real bool.
    if (tipo == "B")
        return valor.typeId() == QMetaType::Bool && valor.toBool() ? "1" : "0";
    return {};
}

namespace {

// Expects the type already in upper case, since it compares the letters as they come. A failed
// number or date still assigns `valor` (zero or an invalid date), so the caller must rely on the
// returned flag. Types "B" and "C" cannot fail.
bool converterParametro(const std::string &tipo, const QString &texto, QVariant &valor) {
    bool ok = true;
    if (tipo == "N") {
        const double d = localeBrasil().toDouble(texto, &ok);
        valor = d;
    } else if (tipo == "D") {
        const QDate d = QDate::fromString(texto, "dd/MM/yyyy");
        ok = d.isValid();
        valor = d;
    } else if (tipo == "I") {
        const qlonglong n = texto.toLongLong(&ok);
        valor = n;
    } else if (tipo == "B") {
        valor = texto == "1";
    } else {
        valor = texto;
    }
    return ok;
}

} // namespace

bool LerParametro(TContexto &ctx, const std::string &nome, const std::string &tipoTexto,
                  const QVariant &padrao, QVariant &valor) {
    const std::string tipo = base::Maiusculas(tipoTexto);
    auto &c = ctx.frmmodulo->Local();
    // The first pass normally finds the row. When it does not, the default is stored and the
    // second pass reads it; if the row is still missing, the result is false with no message
    // shown.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        Query q(c, "SELECT PARNOM, PARVAL, PARTIP FROM CONFIG WHERE PARNOM = :NOME");
        q.bind(":NOME", nome).exec();
        if (q.next()) {
            // The caller's type decides the conversion; the type stored in PARTIP is not
            // consulted.
            if (converterParametro(tipo, q.value("PARVAL").toString(), valor))
                return true;
            platform::ui::CaixaMensagem(nullptr, "Erro de leitura de parâmetro da função LerParametro()",
                                        "Erro", platform::ui::InfoDialogo::Tipo::Erro);
            return false;
        }
        // The default goes through ValorParametro on its way to the table, so the first call
        // yields the same value as later ones. An invalid default date, for example, comes back as
        // the day it was stored.
        GravaParametro(ctx, nome, tipo, padrao);
    }
    return false;
}

void GravaParametro(TContexto &ctx, const std::string &nome, const std::string &tipoTexto,
                    const QVariant &valor) {
    const std::string tipo = base::Maiusculas(tipoTexto);
    const std::string texto = ValorParametro(tipo, valor);
    auto &c = ctx.frmmodulo->Local();
    Query existe(c, "SELECT COUNT(*) AS N FROM CONFIG WHERE PARNOM = :NOME");
    existe.bind(":NOME", nome).exec();
    // An existing name is updated in place and keeps its CODIGO, while its type is rewritten along
    // with the value.
    if (existe.next() && existe.inteiro("N") > 0) {
        Query(c, "UPDATE CONFIG SET PARVAL = :VALOR, PARTIP = :TIPO WHERE PARNOM = :NOME")
            .bind(":VALOR", texto)
            .bind(":TIPO", tipo)
            .bind(":NOME", nome)
            .exec();
        return;
    }
    // Parameter rows have codes of their own, so they never collide with the store's settings row.
    platform::db::Transaction t(c);
    // MAX over no rows still returns one row holding null, hence the isNull test. With no
    // parameter rows the code is 1000000; with 1000004 as the highest it is 1000005.
    Query maior(c, "SELECT MAX(CODIGO) AS M FROM CONFIG WHERE CODIGO >= :PRIMEIRO");
    maior.bind(":PRIMEIRO", kPrimeiroCodigoParametro).exec();
    const long long codigo =
        maior.next() && !maior.isNull("M") ? maior.inteiro("M") + 1 : kPrimeiroCodigoParametro;
    Query(c, "INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) VALUES (:CODIGO, :NOME, :VALOR, :TIPO)")
        .bind(":CODIGO", codigo)
        .bind(":NOME", nome)
        .bind(":VALOR", texto)
        .bind(":TIPO", tipo)
        .exec();
    t.commit();
}

void LarguraMediaCaractere(const QFont &fonte, int &largura, int &altura) {
    static const QString letras = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const QFontMetrics m(fonte);
    // Divides the width of the whole run by its 52 letters, dropping the fraction: 364 pixels give
    // 7.
    largura = m.horizontalAdvance(letras) / 52;
    altura = m.height();
}

bool CaixaEntradaMascara(const std::string &titulo, const std::string &rotulo, const std::string &mascara,
                         bool senha, std::string &valor, QWidget *pai) {
    QDialog janela(pai, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    janela.setObjectName("CaixaEntradaMascara");
    janela.setWindowTitle(QString::fromStdString(titulo));
    int cx = 0, cy = 0;
    LarguraMediaCaractere(janela.font(), cx, cy);
    // Positions and sizes are in dialog units, a quarter of the average letter width across and an
    // eighth of the text height down, so the box follows its font. With cx 7 and cy 16 the window
    // is 315 by 126 pixels. Multiplying before dividing keeps the precision.
    janela.setFixedSize(180 * cx / 4, 63 * cy / 8);
    auto *prompt = new QLabel(QString::fromStdString(rotulo), &janela);
    prompt->move(8 * cx / 4, 8 * cy / 8);
    auto *edit = new QLineEdit(&janela);
    edit->setObjectName("edit");
    edit->setGeometry(8 * cx / 4, 19 * cy / 8, 164 * cx / 4, edit->sizeHint().height());
    edit->setMaxLength(255);
    // The mask is set before the text so that the initial value is fitted into it.
    if (!mascara.empty())
        edit->setInputMask(QString::fromStdString(mascara));
    edit->setText(QString::fromStdString(valor));
    edit->selectAll();
    if (senha)
        edit->setEchoMode(QLineEdit::Password);
    auto *ok = new QPushButton("Ok", &janela);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    ok->setGeometry(38 * cx / 4, 41 * cy / 8, 50 * cx / 4, 14 * cy / 8);
    auto *cancelar = new QPushButton("Cancelar", &janela);
    cancelar->setObjectName("btnCancelar");
    cancelar->setGeometry(92 * cx / 4, 41 * cy / 8, 50 * cx / 4, 14 * cy / 8);
    QObject::connect(ok, &QPushButton::clicked, &janela, &QDialog::accept);
    QObject::connect(cancelar, &QPushButton::clicked, &janela, &QDialog::reject);
    // Cancelling or closing the box leaves the caller's `valor` untouched.
    if (janela.exec() != QDialog::Accepted)
        return false;
    valor = edit->text().toStdString();
    return true;
}

} // namespace zv::app
