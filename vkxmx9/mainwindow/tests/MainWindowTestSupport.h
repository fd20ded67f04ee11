#pragma once

#include "ReadoutRegistry.h"
#include "TfrmDatenModul.h"
#include "TfrmMain.h"
#include "WindowUi.h"

#include "tests/UiTestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>

using uitest::FakeWindowUi;

// A program as main() builds it, on a settings folder of its own below a temporary folder: the data module
// with its (new) database, then the main window after its start-up steps.
class ProgramUnderTest {
public:
    explicit ProgramUnderTest(const QString& dataRoot, int linkVersion = 13, QStringList arguments = {"VKXMX9"}) {
        qputenv("MX9_DATA_ROOT", dataRoot.toLocal8Bit());
        dm = std::make_unique<TfrmDatenModul>(&ui);
        dm->DataModuleCreate();
        window = std::make_unique<TfrmMain>(*dm, readouts, ui, arguments, [linkVersion] { return linkVersion; });
        window->FormCreate();
    }
    ~ProgramUnderTest() {
        window.reset();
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

    void click(TVkxDeviceType_general family) const { window->JvOutlookBar1Pages0ButtonsClick(window->buttonOf(family)); }

    FakeWindowUi ui;
    ReadoutRegistry readouts;
    std::unique_ptr<TfrmDatenModul> dm;
    std::unique_ptr<TfrmMain> window;
};
