#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QSqlQuery;

namespace zv::platform::report {

enum class FieldType { String, Float, Integer, Boolean, DateTime, Blob, Graphic };

struct Field {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // maximum characters of a String field; 0 = unlimited
};

// A named in-memory table that a report reads: typed fields, rows of values, nulls. Field names are
// matched without regard to case. Strings longer than their field are cut to its size, as the
// templates were designed around those widths. A null value prints empty.
class DataSet {
public:
    explicit DataSet(QString name);

    const QString &name() const { return name_; }

    void addField(const QString &name, FieldType type, int size = 0);
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const Field &field(int index) const { return fields_.at(index); }
    int fieldIndex(const QString &name) const; // -1 when absent

    // Removes every row (the fields stay): the "close and create anew, empty" before each fill.
    void clear();
    // Appends a row of nulls; it becomes the row that setValue without a row index writes.
    int append();
    int rowCount() const { return static_cast<int>(rows_.size()); }

    // Writes a field of the last appended row (or of `row`). Raises ReportError for an unknown field.
    void setValue(const QString &field, const QVariant &value);
    void setValue(int row, const QString &field, const QVariant &value);
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const { return rows_.at(row).at(column); }

    // A dataset holding the rows of an executed query, fields typed after the query's columns.
    static std::unique_ptr<DataSet> fromQuery(const QString &name, QSqlQuery &query);

private:
    QVariant ajustar(const Field &field, const QVariant &value) const;
    int exigirCampo(const QString &name) const;

    QString name_;
    std::vector<Field> fields_;
    std::vector<std::vector<QVariant>> rows_;
};

} // namespace zv::platform::report
