#pragma once

#include "PagedSqlModel.h"
#include "ReadoutRegistry.h"
#include "ReadoutTables.h"
#include "RecordCopy.h"
#include "TFrmDVX_Datenmodul.h"
#include "TfrmDatenModul.h"
#include "TfrmMain.h"
#include "WindowUi.h"

#include "tests/UiTestSupport.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>

using uitest::FakeWindowUi;

// Records the DVX data module's messages; answers No.
class FakeDvxUi : public DvxDataUi {
public:
    void showMessage(const QString& text) override { messages << text; }
    bool askYesNo(const QString& text) override {
        messages << text;
        return false;
    }
    QStringList messages;
};

// A program as main() builds it, on a settings folder of its own below a temporary folder: the data module
// with its (new) database, then the main window after its start-up steps.
class ProgramUnderTest {
public:
    // withDvx: with the DVX data module, as the program has it. beforeStart runs between building the window
    // and its start-up steps (to set its program folder or queue the answers of start-up questions).
    explicit ProgramUnderTest(const QString& dataRoot, int linkVersion = 13,
                              QStringList arguments = {"VKXMX9"}, bool withDvx = false,
                              const std::function<void(ProgramUnderTest&)>& beforeStart = {}) {
        qputenv("MX9_DATA_ROOT", dataRoot.toLocal8Bit());
        dm = std::make_unique<TfrmDatenModul>(&ui);
        dm->DataModuleCreate();
        window =
            std::make_unique<TfrmMain>(*dm, readouts, ui, arguments, [linkVersion] { return linkVersion; });
        if (withDvx) {
            dvx = std::make_unique<TFrmDVX_Datenmodul>(&dvxUi);
            window->setDvxDataModule(dvx.get());
        }
        if (beforeStart)
            beforeStart(*this);
        window->FormCreate();
    }
    ~ProgramUnderTest() {
        window.reset();
        dvx.reset();
        dm.reset();
    }

    // Appends a measurement row of a device key.
    void addMeasurement(const QString& type, const QString& serialNo) const {
        QSqlQuery q(dm->UniConnection1());
        q.prepare(QStringLiteral("INSERT INTO Data (Type, SerialNo) VALUES (?, ?)"));
        q.addBindValue(type);
        q.addBindValue(serialNo);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    void click(TVkxDeviceType_general family) const {
        window->JvOutlookBar1Pages0ButtonsClick(window->buttonOf(family));
    }

    FakeWindowUi ui;
    ReadoutRegistry readouts;
    std::unique_ptr<TfrmDatenModul> dm;
    FakeDvxUi dvxUi;
    std::unique_ptr<TFrmDVX_Datenmodul> dvx;
    std::unique_ptr<TfrmMain> window;
};

// A stored Sorik UEG test (menu 18) with samples one a second from `start` on the sample columns given
// (column name, values); its key.
inline qint64 storeSorikSamples(TfrmDatenModul& dm, const QDateTime& start,
                                const QList<std::pair<QString, QList<double>>>& columns) {
    ReadoutTables& ro = dm.Readout;
    ro.MakeMemoryTables();
    for (int i = 0; i < 5; ++i)
        ro.Messdaten(i).emptyTable();
    MemTable& samples = ro.Messdaten(0);
    qsizetype rows = 0;
    for (const auto& column : columns)
        rows = std::max(rows, column.second.size());
    for (qsizetype i = 0; i < rows; ++i) {
        MemTable::Row row(samples.fieldCount());
        row[samples.fieldIndex(u"DatumZeit")] = start.addSecs(i);
        for (const auto& [name, values] : columns)
            if (i < values.size())
                row[samples.fieldIndex(name)] = values[i];
        samples.appendRecord(row);
    }
    SqlRow row = newMeasurementRow(dm);
    row.setValue(u"Type", QStringLiteral("Sorik"));
    row.setValue(u"SerialNo", QStringLiteral("S-100"));
    row.setValue(u"MenuNumber", 18);
    row.setValue(u"StartDateMeas", start.date());
    row.setValue(u"StartTimeMeas", start.time());
    const qint64 id = row.insert().toLongLong();
    ro.SaveMessTable2(dm, id);
    return id;
}
