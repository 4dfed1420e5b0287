/*
 * Keeps report data as a list of typed fields and rows of variants whose columns follow the field
 * order. Values written by field name or loaded from a query pass through one conversion to the
 * field's type, so readers find either null or a value of that type. Loading a query defines the
 * fields first and then appends and fills one row per record.
 */
#include "platform/report/DataSet.h"

#include "platform/report/ReportError.h"

#include <QDateTime>
#include <QImage>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace zv::platform::report {

DataSet::DataSet(QString name) : name_(std::move(name)) {}

void DataSet::addField(const QString &name, FieldType type, int size) {
    // The lookup ignores case, so "Total" and "TOTAL" clash. Without this check the second field
    // could not be reached by name.
    if (fieldIndex(name) >= 0)
        throw ReportError(
            QStringLiteral("Campo \"%1\" repetido no dataset \"%2\".").arg(name, name_).toStdString());
    fields_.push_back({name, type, size});
    // Rows that already exist get a null for the new column, which keeps every row as wide as the
    // field list.
    for (auto &row : rows_)
        row.emplace_back();
}

int DataSet::fieldIndex(const QString &name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void DataSet::clear() {
    rows_.clear();
}

int DataSet::append() {
    rows_.emplace_back(fields_.size());
    return rowCount() - 1;
}

// Used by the reads and writes by name, so an unknown field raises an error that names the dataset
// instead of indexing with -1.
int DataSet::exigirCampo(const QString &name) const {
    const int i = fieldIndex(name);
    if (i < 0)
        throw ReportError(
            QStringLiteral("Campo \"%1\" não existe no dataset \"%2\".").arg(name, name_).toStdString());
    return i;
}

void DataSet::setValue(const QString &field, const QVariant &value) {
    // There is no last row to write before the first append or just after clear.
    if (rows_.empty())
        throw ReportError(QStringLiteral("Dataset \"%1\" sem registro para o campo \"%2\".")
                              .arg(name_, field)
                              .toStdString());
    setValue(rowCount() - 1, field, value);
}

void DataSet::setValue(int row, const QString &field, const QVariant &value) {
    const int col = exigirCampo(field);
    // The bounds-checked access throws std::out_of_range for a row that does not exist, a negative
    // one included.
    rows_.at(row).at(col) = ajustar(fields_[col], value);
}

QVariant DataSet::value(int row, const QString &field) const {
    return rows_.at(row).at(exigirCampo(field));
}

// Null and invalid values both become an empty variant whatever the field type, so a missing
// number stays distinct from 0. A size limits String fields only: with size 5, "ABCDEFG" is stored
// as "ABCDE".
QVariant DataSet::ajustar(const Field &field, const QVariant &value) const {
    if (value.isNull() || !value.isValid())
        return {};
    switch (field.type) {
    case FieldType::String: {
        QString s = value.toString();
        if (field.size > 0 && s.size() > field.size)
            s.truncate(field.size);
        return s;
    }
    case FieldType::Float:
        return value.toDouble();
    case FieldType::Integer:
        return value.toLongLong();
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::DateTime:
        return value.toDateTime();
    case FieldType::Blob:
        return value.toByteArray();
    case FieldType::Graphic:
        // An image that is already decoded is kept as it is; other content is stored as raw bytes.
        if (value.canConvert<QImage>() && value.metaType().id() == QMetaType::QImage)
            return value;
        return value.toByteArray();
    }
    return value;
}

namespace {

// Column types not listed here are read as text.
FieldType tipoDaColuna(QMetaType::Type tipo) {
    switch (tipo) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

} // namespace

// The caller owns the result. Two columns whose names differ only in case raise ReportError
// through addField, so such a query needs aliases. A query that is not an active SELECT yields no
// rows.
std::unique_ptr<DataSet> DataSet::fromQuery(const QString &name, QSqlQuery &query) {
    auto ds = std::make_unique<DataSet>(name);
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        // No size is passed, so text columns are not cut.
        ds->addField(f.name(), tipoDaColuna(static_cast<QMetaType::Type>(f.metaType().id())));
    }
    // Decimal columns arrive as doubles: round them to the column's scale so that no binary noise prints.
    std::vector<int> casas(static_cast<size_t>(rec.count()), -1);
    // -1 marks a column that is left unrounded. Only Float columns with a scale from 1 to 10 are
    // rounded.
    for (int i = 0; i < rec.count(); ++i)
        if (ds->fields_[static_cast<size_t>(i)].type == FieldType::Float && rec.field(i).precision() > 0 &&
            rec.field(i).precision() <= 10)
            casas[static_cast<size_t>(i)] = rec.field(i).precision();
    if (query.isSelect() && query.isActive()) {
        // Rewind a query that a caller has already walked.
        if (query.at() != QSql::BeforeFirstRow)
            query.seek(QSql::BeforeFirstRow);
        while (query.next()) {
            const int row = ds->append();
            for (int i = 0; i < rec.count(); ++i) {
                QVariant v = query.value(i);
                if (v.metaType().id() == QMetaType::QDate)
                    v = QDateTime(v.toDate(), QTime(0, 0));
                if (casas[static_cast<size_t>(i)] > 0 && !query.isNull(i)) {
                    // With scale 2 the factor is 100, so 12.340000001 becomes 1234.0000001, rounds
                    // to 1234 and is stored as 12.34.
                    const double escala = std::pow(10.0, casas[static_cast<size_t>(i)]);
                    v = std::round(v.toDouble() * escala) / escala;
                }
                // The null test asks the query itself, so a null column is not turned into 0 or an
                // empty text by the conversion.
                ds->rows_[row][i] = query.isNull(i) ? QVariant() : ds->ajustar(ds->fields_[i], v);
            }
        }
    }
    return ds;
}

} // namespace zv::platform::report
