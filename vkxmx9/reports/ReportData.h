#pragma once

#include "FieldTypes.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class MemTable;
class TfrmDatenModul;

// What a report template sees of one measurement: the datasets under their fixed user names
// ("Adresses", "Company", "Data", "Doctuments", "MeasuredData0".."MeasuredData4", "Test_gases").
// "Data" is the measurement row, "Adresses" the address its AddressNo names, "Doctuments" its documents,
// "Company" and "Test_gases" the whole tables; the sample tables are the data module's Messdaten0..4,
// loaded from the measurement's blobs. "Results" lists the named results of the measurement (ResultName1..80
// that are neither empty nor "-"/"---"), each with Number, Name (without the unit), Unit (the text in square
// brackets behind the name) and Value (empty for the devices' "no value", -1000). A sample dataset also
// answers "Channel1".."Channel16": the value of its first, second ... AD column that holds a value in any
// row, so that one template prints the channels each family's device recorded.
class ReportData {
public:
    // The user names in the order a new template lists them.
    static const QStringList& datasetNames();

    // Loads the measurement with this IntIncNo; DatabaseError when it does not exist.
    static ReportData load(TfrmDatenModul& dm, qint64 intIncNo);
    class Loader;

    // Field names of a dataset (empty for an unknown name).
    QStringList fields(const QString& dataset) const;
    int rowCount(const QString& dataset) const;
    // Typed value: dates, times and date-times as QDate/QTime/QDateTime, null as an invalid QVariant.
    QVariant value(const QString& dataset, const QString& field, int row) const;
    // The sample table Messdaten0..4 behind MeasuredData0..4 (null outside 0..4).
    const MemTable* sampleTable(int index) const {
        return index >= 0 && index < 5 ? m_samples[static_cast<std::size_t>(index)] : nullptr;
    }

    // Further datasets over in-memory tables, found by their user name or by their component name (both
    // compared without case); they come before the fixed names. The data shares the tables.
    void addTable(const QString& userName, std::shared_ptr<const MemTable> table, const QString& name = {});
    bool hasDataset(const QString& dataset) const;
    // The in-memory table of a dataset added with addTable (null for any other name).
    const MemTable* namedTable(const QString& dataset) const;
    // The user names of the datasets added with addTable, in the order added.
    QStringList addedDatasets() const;

    // Report variables, read by name (without case) in expressions.
    void setVariable(const QString& name, const QVariant& value);
    std::optional<QVariant> variable(const QString& name) const;

    // Functions of a script unit the data brings along, asked before the built-in report functions: a result,
    // or nothing when the unit has no function of that name.
    using ScriptFunctions = std::function<std::optional<QVariant>(const ReportData& data, const QString& name,
                                                                  const QList<QVariant>& args)>;
    void setScriptFunctions(ScriptFunctions functions) { m_functions = std::move(functions); }
    const ScriptFunctions& scriptFunctions() const { return m_functions; }

private:
    struct Named {
        QString userName;
        QString name;
        std::shared_ptr<const MemTable> table;
    };
    QList<Named> m_named;
    QList<std::pair<QString, QVariant>> m_variables;
    ScriptFunctions m_functions;

    struct Table {
        QList<TableField> fields;
        QList<QList<QVariant>> rows;
    };
    const Table* table(const QString& dataset) const;
    int sampleIndex(const QString& dataset) const;

    // The named results of the measurement row, one row each (see buildResults).
    void buildResults();

    Table m_data, m_address, m_company, m_documents, m_testGases, m_results;
    std::array<const MemTable*, 5> m_samples{};
    // The filled AD columns of each sample table, worked out on first use (with the row count they were
    // worked out for).
    mutable std::array<std::pair<int, QStringList>, 5> m_channels{
        {{-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}}};
};

// Loads the data of one measurement after another, as printing a list of them does: the tables' columns and
// the queries are made once, and the whole tables every measurement shows alike (Company, Test_gases) are
// read once, when the loader is made.
class ReportData::Loader {
public:
    explicit Loader(TfrmDatenModul& dm);
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    // As ReportData::load; the sample tables are the data module's Messdaten0..4, so the data of an earlier
    // load no longer sees its own samples.
    ReportData load(qint64 intIncNo);

private:
    struct Queries;
    TfrmDatenModul& m_dm;
    std::unique_ptr<Queries> m_queries;
};

// The text of a value as a report prints it: numbers in the locale's form (with up to 15 significant digits,
// or with a fixed number of decimals when decimals is 0 or more), dates "dd.MM.yyyy", times "HH:mm:ss",
// Booleans "True"/"False".
QString reportText(const QVariant& value, const QLocale& locale = {}, int decimals = -1);

// Expressions inside a report text: every "[...]" part of a text object is evaluated and replaced by its
// result. An expression may name a field (Data."SerialNo" or <Data."SerialNo">), call a report-script
// function (PressureToStr1(<Data."Result1">, False)), use numbers, 'texts', True/False, Page and
// TotalPages, Date and Time, and join values with + - * /.
class ReportExpression {
public:
    struct Context {
        std::function<QVariant(const QString& dataset, const QString& field)> field;
        int page = 1;
        int totalPages = 1;
        QLocale locale;
        // Optional: functions asked before the built-in report functions, and report variables.
        std::function<std::optional<QVariant>(const QString& name, const QList<QVariant>& args)> function;
        std::function<std::optional<QVariant>(const QString& name)> variable;
        int decimals = -1; // fixed decimals of numbers shown, -1 for up to 15 significant digits
        QString dateFormat; // when set: dates, times and date-times shown in this form (Qt's format letters)
        // True: a line of the text whose expressions all print nothing is left out, caption and all, so
        // that a print shows no "Ende:" without an end.
        bool dropEmptyLines = false;
    };
    // The text with each expression replaced; an expression that cannot be read is shown as
    // "[error: <reason>]" so that the author sees where.
    static QString expand(const QString& text, const Context& context);
    // One expression (without brackets); throws std::runtime_error with the reason when it cannot be read.
    static QVariant evaluate(const QString& expression, const Context& context);
};
