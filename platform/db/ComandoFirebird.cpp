/*
 * Runs SQL through Firebird's C API and keeps prepared statements for reuse. A command turns named
 * parameters into places, prepares the text and lays out one row buffer; then ligar stores values,
 * executar converts and sends them, proxima moves to a row and valor decodes a column from the
 * buffer. The transaction given to executar is remembered, because blobs are written and read
 * through it. The cache lends a command out by its text and takes it back later, unless a
 * generation number shows that the definitions have changed since.
 */
#include "platform/db/ComandoFirebird.h"

#include "platform/db/Conexao.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zv::platform::db {

namespace {

// The widest row kept prepared: each statement holds memory in the engine and here. A sale's own reads
// (a document's path of 1,024 characters, four bytes each) fit.
constexpr std::size_t kBytesLinhaGuardada = 8 * 1024;

constexpr int kDiaJulianoBase = 2400001; // the engine's day 0 is 17 November 1858

// Zeroed descriptor with room for n columns or parameters, at least one. sqln is the room
// available, while the engine writes the number really needed into sqld. The memory comes from
// calloc, so it is released with std::free.
XSQLDA *novoDa(int n) {
    auto *da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(std::max(n, 1))));
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(std::max(n, 1));
    return da;
}

bool nomeChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// ":NAME" outside quoted strings, quoted names and comments becomes "?", each place remembered under its
// name. A procedure or trigger body keeps its ":variable"s: in EXECUTE BLOCK only the input list before
// AS takes values.
QString posicionar(const QString &sql, QHash<QString, QList<int>> &posicoes) {
    // Only the start of the text is looked at, and simplified() folds line breaks and repeated
    // blanks, so "execute\n  block" is recognised too.
    const QString inicio = sql.trimmed().left(40).toUpper().simplified();
    const bool bloco = inicio.startsWith("EXECUTE BLOCK");
    if (!bloco &&
        (inicio.startsWith("CREATE ") || inicio.startsWith("ALTER ") || inicio.startsWith("RECREATE ")))
        return sql;
    // Places are numbered from 0 in order of appearance and the key keeps its colon. "A = :X OR B
    // = :X OR C = :Y" becomes "A = ? OR B = ? OR C = ?", with ":X" at 0 and 1 and ":Y" at 2.
    QString r;
    r.reserve(sql.size());
    int n = 0;
    const qsizetype tam = sql.size();
    for (qsizetype i = 0; i < tam;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote needs no case of its own: 'it''s' is copied as two quoted pieces
            // side by side. An unclosed quote copies the rest of the text.
            const qsizetype fim = sql.indexOf(c, i + 1);
            const qsizetype ate = fim < 0 ? tam : fim + 1;
            r += QStringView(sql).mid(i, ate - i);
            i = ate;
        } else if (c == u'-' && i + 1 < tam && sql[i + 1] == u'-') {
            // The line break is left for the next turn of the loop, which copies it as an ordinary
            // character.
            const qsizetype fim = sql.indexOf(u'\n', i);
            const qsizetype ate = fim < 0 ? tam : fim;
            r += QStringView(sql).mid(i, ate - i);
            i = ate;
        } else if (c == u'/' && i + 1 < tam && sql[i + 1] == u'*') {
            const qsizetype fim = sql.indexOf(u"*/", i + 2);
            const qsizetype ate = fim < 0 ? tam : fim + 2;
            r += QStringView(sql).mid(i, ate - i);
            i = ate;
        } else if (bloco && (c == u'A' || c == u'a') && i + 1 < tam &&
                   (sql[i + 1] == u'S' || sql[i + 1] == u's') && (i == 0 || !nomeChar(sql[i - 1])) &&
                   (i + 2 >= tam || !nomeChar(sql[i + 2]))) {
            // The word AS, standing alone, ends the header of the block. What follows is its body,
            // copied whole so that its variables keep their colons.
            r += QStringView(sql).mid(i);
            break;
        } else if (c == u':' && i + 1 < tam && nomeChar(sql[i + 1]) && (i == 0 || sql[i - 1] != u':')) {
            qsizetype fim = i + 1;
            while (fim < tam && nomeChar(sql[fim]))
                ++fim;
            // A name used again gets one more place under the same key, since the engine sees
            // separate question marks.
            posicoes[sql.mid(i, fim - i)].append(n++);
            r += u'?';
            i = fim;
        } else {
            r += c;
            ++i;
        }
    }
    return r;
}

// The kind Qt's driver gives each column type (and its NULL).
QMetaType::Type tipoQt(const XSQLVAR &v) {
    // The lowest bit of sqltype only says that the value may be null, so it is masked off before
    // comparing types. A negative scale marks an integer that stores decimals, which is reported
    // as Double.
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
        return v.sqlscale < 0 ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64:
        return v.sqlscale < 0 ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType::Double;
    case SQL_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_TYPE_TIME:
        return QMetaType::QTime;
    case SQL_TYPE_DATE:
        return QMetaType::QDate;
    case SQL_BLOB:
        return QMetaType::QByteArray;
    case SQL_BOOLEAN:
        return QMetaType::Bool;
    default:
        return QMetaType::QString;
    }
}

// The scale is a power of ten, zero or negative: a stored 12345 with scale -2 is returned as about
// 123.45.
template <class T> QVariant escalado(T v, int escala) {
    if (escala < 0)
        return QVariant(double(v * std::pow(10.0, escala)));
    // A 16-bit value is widened to int so that its variant has the type tipoQt announces for
    // SQL_SHORT.
    if constexpr (sizeof(T) < sizeof(int))
        return QVariant(int(v));
    else
        return QVariant(v);
}

// Stores a number as the column's integer. With scale -1, 1.25 becomes 12.5 and is stored as 13,
// while -1.25 becomes -12.5 and is stored as -12, because halves go upwards.
template <class T> void gravarEscalado(const QVariant &valor, int escala, char *destino) {
    T v;
    if (escala < 0) {
        // The upper limit below is written as minus the minimum because that is a power of two,
        // exact in a double, whereas the maximum of a 64-bit integer is not. The negated condition
        // also rejects NaN, which fails both comparisons.
        const double escalado = std::floor(0.5 + valor.toDouble() * std::pow(10.0, -escala));
        // Checked before the conversion, which past the column's integer would be undefined.
        if (!(escalado >= static_cast<double>(std::numeric_limits<T>::min()) &&
              escalado < -static_cast<double>(std::numeric_limits<T>::min())))
            throw EBancoDados("Valor numérico fora do intervalo da coluna: " +
                              valor.toString().toStdString());
        v = static_cast<T>(escalado);
    } else {
        v = valor.value<T>();
    }
    // Copied byte by byte because the destination is a plain char buffer, not an object of type T.
    std::memcpy(destino, &v, sizeof v);
}

// A null QString, QByteArray or date is bound as NULL, as Qt's driver does.
bool nulo(const QVariant &v) {
    // The contained value is asked directly because Qt 6's QVariant::isNull does not look inside
    // these types. An empty text that is not null therefore remains an empty text, and a variant
    // that was never filled falls to the default and counts as null.
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(v.constData())->isNull();
    default:
        return v.isNull();
    }
}

// Day numbers differ only by a constant: 1 January 2000 is Julian day 2451545, so it is sent as
// 51544.
ISC_DATE dataIsc(const QDate &d) {
    return static_cast<ISC_DATE>(d.toJulianDay() - kDiaJulianoBase);
}
// The engine counts time in ten-thousandths of a second, hence ten units per millisecond:
// 00:00:01.500 is 15000. An invalid time becomes midnight.
ISC_TIME horaIsc(const QTime &t) {
    return static_cast<ISC_TIME>(t.isValid() ? t.msecsSinceStartOfDay() * 10 : 0);
}
QDate dataQt(ISC_DATE d) {
    return QDate::fromJulianDay(static_cast<qint64>(d) + kDiaJulianoBase);
}
// The division drops what is finer than a millisecond, which QTime cannot hold.
QTime horaQt(ISC_TIME t) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
}

// Rounds n up to a multiple of a: 13 with 8 gives 20 / 8 * 8 = 16, and 16 stays 16.
std::size_t alinhar(std::size_t n, std::size_t a) {
    return (n + a - 1) / a * a;
}

// A VARCHAR value is preceded in the buffer by two bytes with its length, which sqllen does not
// include.
std::size_t tamanhoBuffer(const XSQLVAR &v) {
    switch (v.sqltype & ~1) {
    case SQL_VARYING:
        return static_cast<std::size_t>(v.sqllen) + 2;
    default:
        return static_cast<std::size_t>(v.sqllen);
    }
}

// Failures that may come from a table or procedure changed by another attachment after the statement
// was prepared: preparing it again gives the current definitions.
bool erroDeDefinicao(const ISC_STATUS *status) {
    // The status vector is a run of tag and value pairs closed by isc_arg_end. A counted string
    // takes three cells (tag, length, pointer), so one more must be skipped or the walk would read
    // a pointer as a tag.
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS tipo = *p++;
        const ISC_STATUS codigo = *p++;
        if (tipo == isc_arg_gds &&
            (codigo == isc_obj_in_use || codigo == isc_req_sync || codigo == isc_wrong_ods ||
             codigo == isc_bad_req_handle || codigo == isc_no_meta_update || codigo == isc_prcnotdef ||
             codigo == isc_relnotdef || codigo == isc_fldnotdef || codigo == isc_funnotdef))
            return true;
        if (tipo == isc_arg_cstring)
            ++p;
    }
    return false;
}

} // namespace

// Joins the messages held in the status vector. fb_interpret moves p forward by one message a call
// and returns 0 when none is left.
std::string MensagensFirebird(const ISC_STATUS *status, const char *separador) {
    std::string texto;
    char buffer[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
        if (!texto.empty())
            texto += separador;
        texto += buffer;
    }
    return texto;
}

// The engine's messages come first and the failed action last, as in "first - second Unable to
// execute query".
std::string TextoErroFirebird(const ISC_STATUS *status, const char *acao) {
    std::string texto = MensagensFirebird(status, " - ");
    if (!texto.empty())
        texto += " ";
    return texto + acao;
}

ComandoFirebird::ComandoFirebird(isc_db_handle *banco, isc_tr_handle *transacao, const QString &sql,
                                 bool nomeados)
    : banco_(banco), sql_(sql) {
    try {
        preparar(transacao, nomeados);
    } catch (...) {
        // A constructor that throws does not get its destructor run, so whatever preparar had
        // already obtained is released here before the error goes on.
        ISC_STATUS_ARRAY status{};
        if (stmt_)
            isc_dsql_free_statement(status, &stmt_, DSQL_drop);
        std::free(entrada_);
        std::free(saida_);
        throw;
    }
}

// The order matters: the statement must be prepared before it can be described, and both
// descriptors must be complete before alocarLinha sizes the buffers from them. sql_ keeps the text
// as given, with its names, since the cache compares commands by it.
void ComandoFirebird::preparar(isc_tr_handle *transacao, bool nomeados) {
    ISC_STATUS_ARRAY status{};
    const QByteArray texto = (nomeados ? posicionar(sql_, posicoes_) : sql_).toUtf8();
    if (isc_dsql_allocate_statement(status, banco_, &stmt_))
        throw EBancoDados(TextoErroFirebird(status, "Could not allocate statement"));
    // One slot is enough to start with: the prepare reports the number of columns in sqld, and
    // descrever enlarges the descriptor when they do not fit.
    saida_ = novoDa(1);
    if (isc_dsql_prepare(status, transacao, &stmt_, 0, texto.constData(), SQL_DIALECT_V6, saida_)) {
        const std::string erro = TextoErroFirebird(status, "Could not prepare statement");
        throw EBancoDados(erro + "\n" + sql_.toStdString());
    }
    descrever(saida_, false);
    entrada_ = novoDa(1);
    descrever(entrada_, true);
    const char pedido[] = {isc_info_sql_stmt_type};
    char resposta[16]{};
    if (isc_dsql_sql_info(status, &stmt_, sizeof pedido, pedido, sizeof resposta, resposta))
        throw EBancoDados(TextoErroFirebird(status, "Could not get statement info"));
    // The answer is one byte repeating the item, two bytes with a length, lowest first, and then
    // the value. After the item, 04 00 01 00 00 00 means a length of 4 and type 1.
    if (resposta[0] == isc_info_sql_stmt_type) {
        const short n = static_cast<short>(isc_vax_integer(resposta + 1, 2));
        tipo_ = static_cast<int>(isc_vax_integer(resposta + 3, n));
    }
    alocarLinha();
    for (int i = 0; i < colunas(); ++i)
        if (const QString nome = nomeColuna(i).toUpper(); !indices_.contains(nome))
            indices_.insert(nome, i); // the first of equal names
    // Places start as empty variants, which nulo treats as null, so a parameter that was never
    // bound is sent as NULL.
    valores_.resize(static_cast<std::size_t>(entrada_->sqld));
}

ComandoFirebird::~ComandoFirebird() {
    ISC_STATUS_ARRAY status{};
    if (stmt_)
        isc_dsql_free_statement(status, &stmt_, DSQL_drop);
    std::free(entrada_);
    std::free(saida_);
}

// Brings a descriptor to the size the statement needs. It is taken by reference because the member
// itself must point to the larger block that replaces the old one.
void ComandoFirebird::descrever(XSQLDA *&da, bool entrada) {
    ISC_STATUS_ARRAY status{};
    auto chamar = [&] {
        return entrada ? isc_dsql_describe_bind(status, &stmt_, SQL_DIALECT_V6, da)
                       : isc_dsql_describe(status, &stmt_, SQL_DIALECT_V6, da);
    };
    // Only the input side is described here, as the prepare has already filled the output side.
    if (entrada && chamar())
        throw EBancoDados(TextoErroFirebird(status, "Could not describe statement"));
    // With 12 columns and a single slot, sqld is 12 and sqln is 1: the descriptor is replaced by
    // one of 12 slots and described again, since the first call could not fill them.
    if (da->sqld > da->sqln) {
        const int n = da->sqld;
        std::free(da);
        da = novoDa(n);
        if (chamar())
            throw EBancoDados(TextoErroFirebird(status, "Could not describe statement"));
    }
}

// The first pass adds up the size and the second repeats the same arithmetic to hand out
// addresses. They stay separate because the addresses are valid only once linha_ has its final
// size. A 4-byte integer followed by a VARCHAR of 10 bytes takes offsets 0 and 8, 20 bytes in
// total.
void ComandoFirebird::alocarLinha() {
    std::size_t total = 0;
    for (int i = 0; i < saida_->sqld; ++i)
        total = alinhar(total, 8) + tamanhoBuffer(saida_->sqlvar[i]);
    linha_.assign(total, 0);
    // One array holds the null indicators of both sides, columns first: with 3 columns and 2
    // parameters, the parameters use positions 3 and 4.
    indicadores_.assign(static_cast<std::size_t>(saida_->sqld + entrada_->sqld), 0);
    std::size_t pos = 0;
    for (int i = 0; i < saida_->sqld; ++i) {
        XSQLVAR &v = saida_->sqlvar[i];
        pos = alinhar(pos, 8);
        v.sqldata = linha_.data() + pos;
        v.sqlind = &indicadores_[static_cast<std::size_t>(i)];
        pos += tamanhoBuffer(v);
    }
    for (int i = 0; i < entrada_->sqld; ++i)
        entrada_->sqlvar[i].sqlind = &indicadores_[static_cast<std::size_t>(saida_->sqld + i)];
}

bool ComandoFirebird::devolveLinhas() const {
    return tipo_ == isc_info_sql_stmt_select || tipo_ == isc_info_sql_stmt_select_for_upd ||
           tipo_ == isc_info_sql_stmt_exec_procedure;
}

void ComandoFirebird::limparValores() {
    for (auto &v : valores_)
        v = QVariant();
}

// The name is looked up exactly as written in the SQL, colon and letter case included. A name the
// statement does not have is ignored, and one that appears several times fills all its places.
void ComandoFirebird::ligar(const QString &nome, const QVariant &valor) {
    const auto it = posicoes_.constFind(nome);
    if (it == posicoes_.constEnd())
        return;
    for (int p : *it)
        if (p < static_cast<int>(valores_.size()))
            valores_[static_cast<std::size_t>(p)] = valor;
}

// Each value is converted to the type the engine described for its place, the way Qt's driver does;
// texts are handed over with their own length, and the engine converts and checks them.
void ComandoFirebird::prepararParametros() {
    // These buffers must outlive the function: sqldata points into them until the engine has
    // executed the statement. The vector is sized once here and not resized in the loop.
    textos_.assign(valores_.size(), QByteArray());
    for (int i = 0; i < entrada_->sqld; ++i) {
        XSQLVAR &v = entrada_->sqlvar[i];
        const QVariant &valor = valores_[static_cast<std::size_t>(i)];
        QByteArray &buf = textos_[static_cast<std::size_t>(i)];
        const bool ehNulo = nulo(valor);
        *v.sqlind = ehNulo ? -1 : 0;
        // The null bit is switched on even for a column declared NOT NULL, so that the engine
        // reads the indicator.
        v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
        if (ehNulo) {
            // A null value still gets a valid zeroed buffer, with two spare bytes for the length
            // prefix of a VARCHAR.
            buf.fill(0, std::max<int>(v.sqllen, 8) + 2);
            v.sqldata = buf.data();
            continue;
        }
        const int tipo = v.sqltype & ~1;
        if (tipo == SQL_TEXT || tipo == SQL_VARYING) {
            buf = valor.toString().toUtf8();
            v.sqltype = SQL_TEXT | 1;
            // The length is taken before the empty buffer is given its one byte, so an empty text
            // is sent with length 0 and still has an address to point to.
            v.sqllen = static_cast<ISC_SHORT>(std::min<qsizetype>(buf.size(), 32767));
            if (buf.isEmpty())
                buf.fill(0, 1);
            v.sqldata = buf.data();
            continue;
        }
        buf.fill(0, std::max<int>(v.sqllen, 8));
        char *d = buf.data();
        v.sqldata = d;
        switch (tipo) {
        case SQL_SHORT:
            gravarEscalado<ISC_SHORT>(valor, v.sqlscale, d);
            break;
        case SQL_LONG:
            gravarEscalado<ISC_LONG>(valor, v.sqlscale, d);
            break;
        case SQL_INT64:
            gravarEscalado<ISC_INT64>(valor, v.sqlscale, d);
            break;
        case SQL_FLOAT: {
            const float f = static_cast<float>(valor.toDouble());
            std::memcpy(d, &f, sizeof f);
            break;
        }
        case SQL_DOUBLE: {
            const double x = valor.toDouble();
            std::memcpy(d, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = valor.toDateTime();
            // What is no date (an empty or malformed text, a date of NULL read elsewhere) is bound as
            // NULL, never as the day number of an invalid date.
            if (!dt.date().isValid()) {
                *v.sqlind = -1;
                break;
            }
            const ISC_TIMESTAMP ts{dataIsc(dt.date()), horaIsc(dt.time())};
            std::memcpy(d, &ts, sizeof ts);
            break;
        }
        case SQL_TYPE_TIME: {
            // Unlike the dates, an invalid time is not turned into NULL: horaIsc sends it as
            // midnight.
            const ISC_TIME t = horaIsc(valor.toTime());
            std::memcpy(d, &t, sizeof t);
            break;
        }
        case SQL_TYPE_DATE: {
            if (!valor.toDate().isValid()) {
                *v.sqlind = -1;
                break;
            }
            const ISC_DATE dt = dataIsc(valor.toDate());
            std::memcpy(d, &dt, sizeof dt);
            break;
        }
        case SQL_BLOB: {
            // The content is written to the database first and the parameter carries only the
            // resulting id. This is why executar stores the transaction before preparing the
            // parameters.
            const ISC_QUAD id = gravarBlob(valor.toByteArray());
            std::memcpy(d, &id, sizeof id);
            break;
        }
        case SQL_BOOLEAN:
            *d = valor.toBool() ? 1 : 0;
            break;
        default: {
            // Types without a case of their own go as text for the engine to convert. The
            // descriptor keeps this change, so the next execution takes the text branch near the
            // top of the loop.
            buf = valor.toString().toUtf8();
            v.sqltype = SQL_TEXT | 1;
            v.sqllen = static_cast<ISC_SHORT>(std::min<qsizetype>(buf.size(), 32767));
            v.sqlsubtype = 0;
            if (buf.isEmpty())
                buf.fill(0, 1);
            v.sqldata = buf.data();
        }
        }
    }
}

// The content is split into segments of at most 32767 bytes, as their length is an unsigned short:
// 70000 bytes go as 32767, 32767 and 4466. Empty data creates an empty blob, not a null.
ISC_QUAD ComandoFirebird::gravarBlob(const QByteArray &dados) {
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(status, banco_, transacao_, &blob, &id, 0, nullptr))
        throw EBancoDados(TextoErroFirebird(status, "Unable to create BLOB"));
    for (qsizetype pos = 0; pos < dados.size();) {
        const auto parte = static_cast<unsigned short>(std::min<qsizetype>(dados.size() - pos, 32767));
        if (isc_put_segment(status, &blob, parte, dados.constData() + pos)) {
            // The cancellation has its own status vector, otherwise it would overwrite the error
            // about to be reported.
            ISC_STATUS_ARRAY outro{};
            isc_cancel_blob(outro, &blob);
            throw EBancoDados(TextoErroFirebird(status, "Unable to write BLOB"));
        }
        pos += parte;
    }
    if (isc_close_blob(status, &blob))
        throw EBancoDados(TextoErroFirebird(status, "Unable to close BLOB"));
    return id;
}

// Reads through the transaction of the last execution, so a blob column has to be read while that
// transaction is still active.
QByteArray ComandoFirebird::lerBlob(const ISC_QUAD &idOriginal) const {
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD id = idOriginal;
    if (isc_open_blob2(status, banco_, transacao_, &blob, &id, 0, nullptr))
        throw EBancoDados(TextoErroFirebird(status, "Unable to open BLOB"));
    QByteArray dados;
    char parte[8192];
    for (;;) {
        unsigned short lidos = 0;
        const ISC_STATUS r = isc_get_segment(status, &blob, &lidos, sizeof parte, parte);
        // isc_segment is not a failure: it says that the segment is longer than the buffer and the
        // rest comes in the next call. A segment of 20000 bytes arrives as 8192, 8192 and 3616.
        if (r != 0 && r != isc_segment) {
            if (r == isc_segstr_eof)
                break;
            ISC_STATUS_ARRAY outro{};
            isc_close_blob(outro, &blob);
            throw EBancoDados(TextoErroFirebird(status, "Unable to read BLOB"));
        }
        dados.append(parte, lidos);
    }
    isc_close_blob(status, &blob);
    return dados;
}

void ComandoFirebird::executar(isc_tr_handle *transacao) {
    ISC_STATUS_ARRAY status{};
    // The previous run is undone before anything else: an open cursor would make the engine refuse
    // to execute the statement again, and an old row must not be read as a new one.
    obsoleto_ = false;
    fecharCursor();
    linhaPendente_ = false;
    temLinha_ = false;
    transacao_ = transacao;
    prepararParametros();
    // A procedure with output columns returns its single row during the execution itself, straight
    // into saida_, and opens no cursor. linhaPendente_ keeps that row for the first call of
    // proxima.
    const bool procedimento = tipo_ == isc_info_sql_stmt_exec_procedure && colunas() > 0;
    const ISC_STATUS r = procedimento
                             ? isc_dsql_execute2(status, transacao, &stmt_, SQLDA_VERSION1, entrada_, saida_)
                             : isc_dsql_execute(status, transacao, &stmt_, SQLDA_VERSION1, entrada_);
    if (r) {
        // Recorded before throwing, so that whoever catches the error can tell a statement worth
        // preparing again from an ordinary failure.
        obsoleto_ = erroDeDefinicao(status);
        throw EBancoDados(TextoErroFirebird(status, "Unable to execute query"));
    }
    cursorAberto_ = colunas() > 0 && !procedimento && tipo_ != isc_info_sql_stmt_exec_procedure;
    linhaPendente_ = procedimento;
}

bool ComandoFirebird::proxima() {
    // Cleared first so that valor returns nothing after the last row or a failed fetch, although
    // the old bytes are still in the buffer.
    temLinha_ = false;
    if (linhaPendente_) {
        linhaPendente_ = false;
        return temLinha_ = true;
    }
    if (!cursorAberto_)
        return false;
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS r = isc_dsql_fetch(status, &stmt_, SQLDA_VERSION1, saida_);
    // A fetch answers 100 when there are no more rows, which is an end and not an error.
    if (r == 100) {
        fecharCursor();
        return false;
    }
    if (r)
        throw EBancoDados(TextoErroFirebird(status, "Could not fetch next item"));
    return temLinha_ = true;
}

void ComandoFirebird::fecharCursor() {
    if (!cursorAberto_)
        return;
    // DSQL_close ends only the cursor and leaves the statement prepared, while the destructor's
    // DSQL_drop gives up the statement. The flag makes a repeated call do nothing.
    cursorAberto_ = false;
    ISC_STATUS_ARRAY status{};
    isc_dsql_free_statement(status, &stmt_, DSQL_close);
}

QString ComandoFirebird::nomeColuna(int i) const {
    const XSQLVAR &v = saida_->sqlvar[i];
    return QString::fromUtf8(v.aliasname, v.aliasname_length);
}

QMetaType ComandoFirebird::tipoColuna(int i) const {
    return QMetaType(tipoQt(saida_->sqlvar[i]));
}

// Decodes the column from the row buffer at the time of the call. A wrong index or the lack of a
// current row gives an invalid variant, while a NULL in the database gives a null one that still
// carries the column's type.
QVariant ComandoFirebird::valor(int i) const {
    if (i < 0 || i >= colunas() || !temLinha_)
        return QVariant();
    const XSQLVAR &v = saida_->sqlvar[i];
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return QVariant(QMetaType(tipoQt(v)));
    const char *d = v.sqldata;
    auto ler = [d](auto &x) {
        std::memcpy(&x, d, sizeof x);
        return x;
    };
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        ISC_SHORT n;
        ler(n);
        return QString::fromUtf8(d + 2, n);
    }
    case SQL_TEXT:
        // A CHAR value has no length prefix, so its full width is returned, padding blanks
        // included.
        return QString::fromUtf8(d, v.sqllen);
    case SQL_SHORT: {
        ISC_SHORT x;
        return escalado(ler(x), v.sqlscale);
    }
    case SQL_LONG: {
        ISC_LONG x;
        return escalado(ler(x), v.sqlscale);
    }
    case SQL_INT64: {
        ISC_INT64 x;
        // The cast fixes the type as qlonglong, the LongLong that tipoQt announces for a 64-bit
        // column without decimals.
        return escalado(static_cast<qlonglong>(ler(x)), v.sqlscale);
    }
    case SQL_FLOAT: {
        float x;
        return QVariant(double(ler(x)));
    }
    case SQL_DOUBLE: {
        double x;
        return QVariant(ler(x));
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        ler(ts);
        return QDateTime(dataQt(ts.timestamp_date), horaQt(ts.timestamp_time));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        return horaQt(ler(t));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE dt;
        return dataQt(ler(dt));
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        // The row holds only the blob's id, so the content is fetched from the database again at
        // each call for this column.
        return lerBlob(ler(id));
    }
    case SQL_BOOLEAN:
        return QVariant(*d != 0);
    default:
        return QVariant();
    }
}

// The statement's type decides which of the engine's counters is the answer. Types outside the
// cases, as well as a failed request, give -1.
int ComandoFirebird::linhasAfetadas() {
    char tipoContagem = 0;
    switch (tipo_) {
    case isc_info_sql_stmt_select:
        tipoContagem = isc_info_req_select_count;
        break;
    case isc_info_sql_stmt_update:
        tipoContagem = isc_info_req_update_count;
        break;
    case isc_info_sql_stmt_delete:
        tipoContagem = isc_info_req_delete_count;
        break;
    case isc_info_sql_stmt_insert:
        tipoContagem = isc_info_req_insert_count;
        break;
    case isc_info_sql_stmt_exec_procedure:
        break;
    default:
        return -1;
    }
    const char pedido[] = {isc_info_sql_records};
    char resposta[64]{};
    ISC_STATUS_ARRAY status{};
    if (isc_dsql_sql_info(status, &stmt_, sizeof pedido, pedido, sizeof resposta, resposta))
        return -1;
    int resultado = -1;
    // The first three bytes are the item and the total length. Then come groups of one tag byte,
    // two length bytes and the value, up to isc_info_end.
    for (char *p = resposta + 3; p < resposta + sizeof resposta && *p != isc_info_end;) {
        const char tipo = *p++;
        const short n = static_cast<short>(isc_vax_integer(p, 2));
        p += 2;
        const int valor = static_cast<int>(isc_vax_integer(p, n));
        p += n;
        if (tipo_ == isc_info_sql_stmt_exec_procedure) {
            // A procedure may change rows in several ways, so its counters are added: 2 inserted
            // and 3 updated give 5. Selected rows are left out, and -1 remains when none of these
            // counters is present.
            if (tipo == isc_info_req_insert_count || tipo == isc_info_req_update_count ||
                tipo == isc_info_req_delete_count)
                resultado = (resultado < 0 ? 0 : resultado) + valor;
        } else if (tipo == tipoContagem) {
            return valor;
        }
    }
    return resultado;
}

// Hands the command over to the caller and removes it from the list, so two queries with the same
// text cannot share one cursor. Null means that the caller has to prepare its own.
std::unique_ptr<ComandoFirebird> CacheComandos::tomar(const QString &sql) {
    // The table of counts is limited: when it is full, a new text clears it, and commands still
    // kept weigh zero until they are asked for again.
    if (execucoes_.size() >= kTextosContados && !execucoes_.contains(sql))
        execucoes_.clear();
    ++execucoes_[sql];
    for (auto it = lista_.begin(); it != lista_.end(); ++it) {
        if ((*it)->sql() == sql) {
            auto c = std::move(*it);
            lista_.erase(it);
            return c;
        }
    }
    return nullptr;
}

// Estimates what losing the command would cost: times requested multiplied by its size. Ten
// requests of a statement with 4 columns and 2 parameters weigh 10 * (6 + kPesoFixo).
unsigned long long CacheComandos::peso(const ComandoFirebird &c) const {
    return execucoes_.value(c.sql()) *
           static_cast<unsigned long long>(c.colunas() + c.parametros() + kPesoFixo);
}

bool CacheComandos::guarda(const QString &sql) const {
    return std::any_of(lista_.begin(), lista_.end(), [&sql](const auto &c) { return c->sql() == sql; });
}

// The cache owns what it accepts. A command turned away is destroyed on return, which also drops
// its statement in the engine. One prepared before the last esquecer is refused because its
// generation is behind.
void CacheComandos::devolver(std::unique_ptr<ComandoFirebird> comando) {
    if (!comando || comando->geracao != geracao_ || comando->bytesLinha() > kBytesLinhaGuardada)
        return;
    for (const auto &c : lista_)
        if (c->sql() == comando->sql())
            return; // another Query of the same text gave its own back first
    if (lista_.size() >= kLimite) {
        auto leve = std::min_element(lista_.begin(), lista_.end(),
                                     [this](const auto &a, const auto &b) { return peso(*a) < peso(*b); });
        // A tie favours the command already kept, which avoids exchanging statements of equal
        // value.
        if (peso(*comando) <= peso(**leve))
            return;
        lista_.erase(leve);
    }
    // The cursor is closed before storing, so an idle command does not keep a result set open.
    comando->fecharCursor();
    lista_.push_front(std::move(comando));
}

// Detects changed definitions by comparing a sequence's value with the last one seen. GEN_ID with
// a step of 0 reads the sequence without advancing it. After one failure the check is skipped
// until soltar resets it.
void EstadoFirebird::conferirDefinicoes(isc_tr_handle *tr) {
    if (semContador_)
        return;
    try {
        if (!contador_)
            contador_ = std::make_unique<ComandoFirebird>(
                &banco, tr,
                QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(kSequenciaDefinicoes), false);
        contador_->executar(tr);
        const long long valor = contador_->proxima() ? contador_->valor(0).toLongLong() : -1;
        contador_->fecharCursor();
        if (valor != definicoes_)
            cache.esquecer();
        definicoes_ = valor;
    } catch (const EBancoDados &) {
        // No counter in this database (or it cannot be read): nothing is kept.
        contador_.reset();
        semContador_ = true;
        cache.esquecer();
    }
}

// Returns to the state before the first check. Destroying the commands drops their statements in
// the engine, which needs the connection they were prepared on.
void EstadoFirebird::soltar() {
    cache.esquecer();
    contador_.reset();
    semContador_ = false;
    definicoes_ = -1;
}

// Clearing the list reaches only the commands at rest. Raising the generation covers those on
// loan, which devolver will refuse when they come back.
void CacheComandos::esquecer() {
    lista_.clear();
    ++geracao_;
}

} // namespace zv::platform::db
