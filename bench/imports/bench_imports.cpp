// Importing 100 000 rows into the working SQLite database, next to the raw sqlite3 C interface inserting the
// same rows into the same table layout (indexes included) in one transaction, in the same run:
//  - an exchange file of 100 000 measurements (address fields, results, dates) read into table Data;
//  - a separated text file of 100 000 addresses (read from the file, converted and inserted).
// The two take turns at going first; the median of the rounds' ratios (raw time / our time) is reported.
// Target: >= 0.5 for both.
#include "AddressImport.h"
#include "DatabaseFiles.h"
#include "ExchangeFiles.h"
#include "OperationUi.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "../RawSqlite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr int Rows = 100000;
constexpr int Rounds = 3;

class QuietUi : public OperationUi {
public:
    void showMessage(const QString& text) override { messages << text; }
    bool askYesNo(const QString&) override { return false; }
    QStringList messages;
};

double seconds(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One row of text, integer, real or null values, as sqlite3 binds them.
using Row = QList<QVariant>;

// Creates the file with the working database's layout of the table (its indexes too), then inserts the rows
// with one prepared statement in one transaction.
void rawInsert(const QString& file, const QStringList& schema, const QString& table, const QStringList& columns,
               const QList<Row>& rows) {
    sqlite3* db = nullptr;
    checkSqlite(sqlite3_open(QFile::encodeName(file).constData(), &db), db);
    for (const QString& statement : schema)
        checkSqlite(sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr), db);
    checkSqlite(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    const QStringList marks(columns.size(), QStringLiteral("?"));
    const QByteArray sql = QStringLiteral("INSERT INTO [%1] ([%2]) VALUES (%3)")
                               .arg(table, columns.join(QStringLiteral("], [")), marks.join(u','))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    checkSqlite(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db);
    for (const Row& row : rows) {
        bindRow(st, row);
        checkSqlite(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    checkSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The statements that create a table of the working database with its indexes.
QStringList schemaOf(const QSqlDatabase& db, const QString& table) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL "
                             "ORDER BY type = 'index'"));
    q.addBindValue(table);
    q.exec();
    QStringList statements;
    while (q.next())
        statements << q.value(0).toString();
    return statements;
}

void exec(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s failed\n", qPrintable(sql));
        std::exit(1);
    }
}

const QStringList Cities = {QStringLiteral("Köln"), QStringLiteral("Bad Weißensee"), QStringLiteral("Aachen")};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("MX9_DATA_ROOT", dir.path().toLocal8Bit());
    TfrmDatenModul dm;
    dm.DataModuleCreate();
    QuietUi ui;
    DatabaseFiles files(dm, ui);
    ExchangeFiles exchange(dm, ui, files);
    const QSqlDatabase working = dm.UniConnection1();

    // The exchange file: Data with the working database's layout, filled here with the raw interface.
    const QStringList dataColumns = {"IntIncNo",  "Type",    "SerialNo",      "Name",        "Street",
                                     "City",      "PostCode", "StartDateMeas", "ResultName1", "Result1",
                                     "ResultName2", "Result2"};
    QList<Row> measurements;
    for (int i = 0; i < Rows; ++i)
        measurements << Row{qlonglong(i + 1),
                            QStringLiteral("KLV"),
                            QStringLiteral("22DL%1").arg(i % 10000, 4, 10, QChar(u'0')),
                            QStringLiteral("Musterfrau %1").arg(i),
                            QStringLiteral("Hauptstraße %1").arg(i % 300),
                            Cities[i % Cities.size()],
                            QStringLiteral("%1").arg(10000 + i % 89999),
                            QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QChar(u'0')),
                            QStringLiteral("Dichtheit [mbar]"),
                            150.0 + i % 97,
                            QStringLiteral("Druck [mbar]"),
                            QVariant()};
    const QString exchangeFile = dir.path() + QStringLiteral("/bench.MXE");
    if (!files.ErstelleLeereDatenbankKopie(exchangeFile, false, false, true)) {
        std::fprintf(stderr, "exchange file not made: %s\n", qPrintable(ui.messages.join(u'\n')));
        return 1;
    }
    const QStringList dataSchema = schemaOf(working, QStringLiteral("Data"));
    // The rows go into the empty copy, whose layout already stands.
    rawInsert(exchangeFile, {}, QStringLiteral("Data"), dataColumns, measurements);

    // The address file: the columns the import maps, quoted names with doubled quotes, integer house numbers.
    const QString addressFile = dir.path() + QStringLiteral("/adressen.csv");
    ImportSpecification spec;
    spec.mapping = {{0, "Name"}, {1, "Street"}, {2, "HouseNo"}, {3, "PostCode"}, {4, "City"}, {5, "FirstName"}};
    const QStringList addressColumns = {"Name", "Street", "HouseNo", "PostCode", "City", "FirstName"};
    QList<Row> addresses;
    {
        QByteArray csv = "Name;Straße;Nr;PLZ;Ort;Vorname\r\n";
        for (int i = 0; i < Rows; ++i) {
            const Row row{QStringLiteral("Meier \"GmbH\" %1").arg(i), QStringLiteral("Ringstraße"),
                          qlonglong(1 + i % 200), QStringLiteral("%1").arg(10000 + i % 89999),
                          Cities[i % Cities.size()], QStringLiteral("Anna-Lena %1").arg(i)};
            addresses << row;
            QStringList cells;
            for (const QVariant& v : row) {
                QString cell = v.toString();
                if (cell.contains(u'"'))
                    cell = QStringLiteral("\"%1\"").arg(cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")));
                cells << cell;
            }
            csv += cells.join(u';').toUtf8() + "\r\n";
        }
        QFile f(addressFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size())
            return 1;
    }
    const QStringList addressSchema = schemaOf(working, QStringLiteral("Addresses"));

    QList<double> exchangeRatios, addressRatios;
    double exchangeBest = 1e9, exchangeRawBest = 1e9, addressBest = 1e9, addressRawBest = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        const QString raw = dir.path() + QStringLiteral("/raw%1.s3db").arg(round);
        exec(working, QStringLiteral("DELETE FROM Data"));
        exec(working, QStringLiteral("DELETE FROM Addresses"));
        double ours = 0, rawTime = 0;
        auto importOurs = [&] {
            ours = seconds([&] {
                if (!exchange.ImportiereMessungen(exchangeFile, ExchangeFiles::ExchangeFile)) {
                    std::fprintf(stderr, "import failed: %s\n", qPrintable(ui.messages.join(u'\n')));
                    std::exit(1);
                }
            });
        };
        auto importRaw = [&] {
            rawTime = seconds(
                [&] { rawInsert(raw, dataSchema, QStringLiteral("Data"), dataColumns, measurements); });
        };
        round % 2 ? (importRaw(), importOurs()) : (importOurs(), importRaw());
        exchangeRatios << rawTime / ours;
        exchangeBest = std::min(exchangeBest, ours);
        exchangeRawBest = std::min(exchangeRawBest, rawTime);
        QFile::remove(raw);

        AddressImport::Result result;
        auto addressOurs = [&] {
            ours = seconds([&] {
                const auto records = AddressImport::readSource(addressFile, spec);
                result = AddressImport::run(dm, spec, records.value_or(QList<QStringList>()));
            });
        };
        auto addressRaw = [&] {
            rawTime = seconds(
                [&] { rawInsert(raw, addressSchema, QStringLiteral("Addresses"), addressColumns, addresses); });
        };
        round % 2 ? (addressRaw(), addressOurs()) : (addressOurs(), addressRaw());
        if (!result.ok || result.imported != Rows) {
            std::fprintf(stderr, "address import failed: %s\n", qPrintable(result.message));
            return 1;
        }
        addressRatios << rawTime / ours;
        addressBest = std::min(addressBest, ours);
        addressRawBest = std::min(addressRawBest, rawTime);
        QFile::remove(raw);
    }
    std::printf("exchange file import, %d measurements: %.0f rows/s; raw sqlite3 one transaction %.0f rows/s; "
                "ratio %.2f (target >= 0.5)\n",
                Rows, Rows / exchangeBest, Rows / exchangeRawBest, median(exchangeRatios));
    std::printf("address import, %d records: %.0f rows/s; raw sqlite3 one transaction %.0f rows/s; "
                "ratio %.2f (target >= 0.5)\n",
                Rows, Rows / addressBest, Rows / addressRawBest, median(addressRatios));
    return 0;
}
