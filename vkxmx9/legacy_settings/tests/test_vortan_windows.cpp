// The Vortan windows end to end on the offscreen platform: the set-up window against simulated devices (grid
// colours, sensor buttons and editors, a write through its button, a transfer answered through its boxes),
// the information text window and the test-gas editor on a real database (SQLite file or the MariaDB test
// server).
#include "VortanSimSupport.h"

#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "TfrmTest.h"
#include "TfrmTestgase.h"
#include "TfrmVortanInfo.h"
#include "Tfrm_Vortan_Geraetesetup.h"
#include "ToleranceBar.h"
#include "vkxDBSpinEdit2.h"

#include "tests/ProviderFixture.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <algorithm>

using namespace vortantest;

namespace {

// Registers the widget application environment for the whole test binary; the pointer is kept only
// so the call runs during static initialisation.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

// Parameterised over the database provider. Each test gets a methane simulator, a fake UI that
// records messages and answers dialogs, and at most one set-up window.
class VortanWindows : public dbtest::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        // A skipped provider or a failed base set-up leaves the data module unusable, so nothing
        // is prepared on it.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Vortan;
        methane.load(legacy_sim::vortanMethane());
    }
    void TearDown() override {
        // The window was built on *dm, so it goes before the base fixture tears the data module
        // down.
        setup.reset();
        ProviderFixture::TearDown();
    }
    void portSection(const QString& section, SimVortan& v) {
        // Writes the simulator line's port into the ini section, so a window opening that section
        // reaches the simulated device.
        readouttest::writePortSection(dm->IniDateiFileName, section, *v.line);
    }
    Tfrm_Vortan_Geraetesetup& openSetup() {
        portSection(QStringLiteral("VORTAN"), methane);
        // A second call replaces the window and destroys the first.
        setup = std::make_unique<Tfrm_Vortan_Geraetesetup>(*dm, nullptr, &rui);
        // A fixed today keeps the next-calibration date the window computes independent of the run
        // date.
        setup->session.today = [] { return QDate(2026, 3, 10); };
        return *setup;
    }
    static void type(TvkxDBSpinEdit2* editor, const QString& text) {
        // The focus-out after the text is what commits the entry; after it, the first test expects
        // the write button to be on.
        editor->findChild<QLineEdit*>()->setText(text);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(editor, &out);
    }
    QStringList gridRows(Tfrm_Vortan_Geraetesetup& w) {
        QStringList rows;
        QAbstractItemModel* m = w.DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString() + QLatin1Char('|') +
                        m->index(r, 0).data(Qt::BackgroundRole).value<QColor>().name();
        return rows;
    }

    SimVortan methane;
    readouttest::FakeReadoutUi rui;
    std::unique_ptr<Tfrm_Vortan_Geraetesetup> setup;
};

TEST_P(VortanWindows, SetupReadShowsStateAndWritesAnEditThroughItsButton) {
    // Sensor 4 of menu item 5 failed its last test: the row turns red.
    methane.with([](legacy_sim::LegacyDevice& d) { return d.ram(1, 5 * 600 + 60 * 4 + 4) = 0; });
    auto& w = openSetup();
    // Nothing has been edited yet, so there is nothing to write.
    EXPECT_FALSE(w.Button4->isEnabled());
    w.Button3Click();
    // No message means the read of the device succeeded.
    ASSERT_EQ(rui.messages, QStringList());
    // Grid rows are not menu numbers: later steps use rows 0, 1 and 4 for menu items 1, 3 and 19,
    // which makes the red third row menu item 5. Grey marks the test-gas row.
    EXPECT_EQ(gridRows(w), (QStringList{"Messung|#008000", "Gasspuersuche|#008000", "Leckortung|#ff0000",
                                        "Druckpruefung|#008000", "Testgas CH4|#808080"}));
    EXPECT_EQ(w.ProgressBar1->value(), 100);
    EXPECT_EQ(w.Sensor[7]->text(), QStringLiteral("H2S-Sensor"));
    EXPECT_EQ(w.Sensor[1]->text(), QStringLiteral("CH4-Sensor 1000ppm"));
    EXPECT_FALSE(w.Sensor[5]->isEnabled()); // not used in menu item 1
    EXPECT_EQ(w.Arr_SensorBar[8]->DisplayFormat(), QStringLiteral("#,##0.0 % vol. O2"));
    EXPECT_TRUE(w.Bt_KonfigurationsTransfer->isEnabled());
    // Shift and double-click on the grid: the generic table window on the set-up table.
    int tableRows = -1;
    // Every modal dialog comes here instead of running; 0 is its result. Only the generic table
    // window is counted.
    rui.dialogAction = [&](QDialog& d) {
        if (auto* t = qobject_cast<TfrmTest*>(&d))
            tableRows = t->tableModel()->rowCount();
        return 0;
    };
    QMouseEvent shiftDbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                         Qt::LeftButton, Qt::ShiftModifier);
    // Item views take mouse events on their viewport, so the event is sent there and not to the
    // grid.
    QCoreApplication::sendEvent(w.DBGrid1->viewport(), &shiftDbl);
    // The set-up table has one row per grid row.
    EXPECT_EQ(tableRows, 5);
    // Later dialogs go back to the fake UI's default handling.
    rui.dialogAction = nullptr;

    // Menu item 1, sensor 3: interval, both alarms, gain and zero point; no test-gas values.
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, 0));
    w.SensorClick(3);
    EXPECT_FALSE(w.SensorPanel->isHidden());
    EXPECT_FALSE(w.Arr_Se[1]->isHidden());
    EXPECT_FALSE(w.Arr_Se[2]->isHidden());
    EXPECT_TRUE(w.Arr_Se[3]->isHidden());
    EXPECT_EQ(w.NextCalibration->text(), QStringLiteral("01.02.2027"));
    // Seed 0 is the methane simulator's; the arguments name the menu item and the sensor.
    EXPECT_EQ(w.Arr_Se[1]->Value(), legacy_sim::vortanSeedValue(0, 1, 3, -28));
    // Arr_Se[1] is the field checked at the end as Alarmschwelle1 of menu item 1, sensor 3.
    type(w.Arr_Se[1], QStringLiteral("33.5"));
    EXPECT_TRUE(w.Button4->isEnabled());

    // The service view: a double-click on the sensor caption shows the group "Info" (AD tolerances, gain,
    // zero point) and widens the window; choosing a sensor again hides it.
    EXPECT_TRUE(w.InfoGroup->isHidden());
    const int width = w.width();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(w.SensorCaption, &dbl);
    EXPECT_FALSE(w.InfoGroup->isHidden());
    EXPECT_FALSE(w.Arr_Se[7]->isHidden());
    // The info group adds 175 pixels to the width.
    EXPECT_EQ(w.width(), width + 175);
    w.SensorClick(3);
    EXPECT_TRUE(w.InfoGroup->isHidden());
    EXPECT_EQ(w.width(), width);

    // Menu item 3, sensor 9: the second alarm is no setting of the device and stays hidden.
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(1, 0));
    w.SensorClick(9);
    EXPECT_FALSE(w.Arr_Se[1]->isHidden());
    EXPECT_TRUE(w.Arr_Se[2]->isHidden());
    // Read from the device, not typed.
    EXPECT_EQ(w.Arr_Se[1]->Value(), 40);
    // Test-gas menu item 19: the test-gas values instead of interval and alarms.
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(4, 0));
    w.SensorClick(2);
    EXPECT_TRUE(w.Arr_Se[0]->isHidden());
    EXPECT_TRUE(w.Arr_Se[1]->isHidden());
    EXPECT_FALSE(w.Arr_Se[3]->isHidden());
    EXPECT_FALSE(w.Arr_Se[3]->isReadOnly());
    EXPECT_EQ(w.SensorCaption->text(), QStringLiteral("Einstellung Testgaskonzentration des Sensors"));

    const std::string before = methane.config();
    // The edits were made across several sensors and the service view, yet the diff below shows
    // that only the typed alarm changed.
    w.Button4->click();
    EXPECT_EQ(rui.messages, QStringList{QStringLiteral("Die Einstellungen wurden in das Gerät geschrieben.")});
    EXPECT_FALSE(w.Button4->isEnabled());
    // The write ends with a soft reset of the device and starts the wait timer.
    EXPECT_TRUE(w.resetWaitTimer.isActive());
    EXPECT_EQ(methane.state->softResets, 1);
    const std::string after = methane.config();
    // `at` is where the float Alarmschwelle1 of menu item 1, sensor 3 lies in the configuration.
    // Every changed byte must fall in [at, at + 4), the four bytes of that float.
    const int at = vortan::fieldAddress(1, 3, vortan::sensorField("Alarmschwelle1"));
    EXPECT_EQ(realAt(after, at), 33.5f);
    for (int changed : diff(before, after))
        EXPECT_TRUE(changed >= at && changed < at + 4) << changed;
}

TEST_P(VortanWindows, SetupTransfersToASecondDeviceThroughItsBoxes) {
    auto& w = openSetup();
    w.Button3Click();
    ASSERT_EQ(rui.messages, QStringList());
    // The target differs from the source in its serial, the name of menu item 13 and seed 5, so
    // its seeded values differ.
    SimVortan target;
    auto p = legacy_sim::vortanMethane();
    p.serial = "23000808";
    p.menus[13] = "Dichtheit";
    p.seed = 5;
    target.load(p);
    const std::string before = target.config();
    QStringList boxes;
    rui.dialogAction = [&](QDialog& d) {
        // Every dialog raised here is taken as a message box. Only its first line, up to '\r', is
        // kept, and Yes to All is clicked.
        auto& box = static_cast<QMessageBox&>(d);
        boxes << box.text().section(QLatin1Char('\r'), 0, 0);
        box.button(QMessageBox::YesToAll)->click();
        return 0;
    };
    // Initialisation goes off before the port is changed and on again after it, so the transfer
    // talks to the target.
    w.IrPort1.set_Initialisieren(false);
    w.IrPort1.set_Port(target.line->slavePath());
    w.IrPort1.set_Initialisieren(true);
    w.Bt_KonfigurationsTransfer->click();
    EXPECT_EQ(rui.messages, QStringList());
    // The renamed menu item 13 brings exactly one question.
    EXPECT_EQ(boxes, QStringList{"Die folgenden Menübezeichnungen unterscheiden sich: "});
    EXPECT_EQ(target.state->softResets, 1);
    EXPECT_EQ(w.ProgressBar1->value(), 100);
    EXPECT_EQ(w.InfoBox->text(), QString());
    const std::string after = target.config();
    // Before the transfer the value is seed 5's, after it seed 0's, so the source's value was
    // copied.
    const int at = vortan::fieldAddress(13, 6, vortan::sensorField("Testgaskonzentration"));
    EXPECT_EQ(realAt(before, at), legacy_sim::vortanSeedValue(5, 13, 6, -20));
    EXPECT_EQ(realAt(after, at), legacy_sim::vortanSeedValue(0, 13, 6, -20));
}

TEST_P(VortanWindows, TestGasSetsAreOfferedAndShownForTheGas) {
    // Slot 1 holds CH4 and slot 10 holds C3H8.
    sql(QStringLiteral(
        "INSERT INTO TestGases (Name, GasSensor1, Concentration1, GasSensor10, Concentration10) "
        "VALUES ('Set A', 'CH4', 1000, 'C3H8', 900)"));
    auto& w = openSetup();
    // At least the fixed device-configuration entry plus Set A.
    ASSERT_GE(w.CBTestgase->count(), 2);
    EXPECT_EQ(w.CBTestgase->itemText(0), QStringLiteral("Gerätekonfiguration Prüfgas / Kalibrierintervall"));
    w.Button3Click();
    const int setA = w.CBTestgase->findText(QStringLiteral("Set A"));
    ASSERT_GT(setA, 0);
    w.CBTestgase->setCurrentIndex(setA);
    EXPECT_FALSE(w.TestgasPanel->isHidden());
    // The number's text follows the locale, so it is built with QLocale too.
    EXPECT_TRUE(w.TestgasValues[1]->text().startsWith(QStringLiteral("CH4: ") + QLocale().toString(1000.0)))
        << w.TestgasValues[1]->text().toStdString();
    EXPECT_FALSE(w.TestgasValues[1]->isHidden());
    EXPECT_TRUE(w.TestgasValues[10]->isHidden()); // a methane device
    // The device-configuration entry hides the panel again.
    w.CBTestgase->setCurrentIndex(0);
    EXPECT_TRUE(w.TestgasPanel->isHidden());
}

TEST_P(VortanWindows, InformationTextRoundTripLimitAndOtherFamily) {
    portSection(QStringLiteral("VORTAN"), methane);
    methane.with([](legacy_sim::LegacyDevice& d) {
        // The explicit length keeps the embedded zero bytes, which a plain C string would cut off.
        // These zeros are the end mark that the 0xFF fill later lacks.
        d.fillRam(legacy_sim::kVortanInfoBank, legacy_sim::kVortanInfoAddress,
                  std::string("Servic\xE9\r\nZeile 2\0\0", 17));
        return 0;
    });
    TfrmVortanInfo info(*dm, nullptr, &rui);
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Vortan Infotext"));
    // While the text is read the window says so, with a busy cursor and the transfer's progress.
    QStringList during;
    QList<int> progress;
    // A zero-interval timer fires only when the read processes events. It samples the label, the
    // cursor and the progress, and records each value only when it changes.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString shown =
            info.StatusLabel->text() +
            (QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor
                 ? QStringLiteral(" (busy)")
                 : QString());
        if (during.isEmpty() || during.last() != shown)
            during << shown;
        if (progress.isEmpty() || progress.last() != info.ProgressBar1->value())
            progress << info.ProgressBar1->value();
    });
    watch.start();
    info.ButtonLesen->click();
    watch.stop();
    // A single status is seen during the read, always with the busy cursor.
    EXPECT_EQ(during, QStringList{QStringLiteral("Der Infotext wird aus dem Gerät gelesen … (busy)")});
    EXPECT_GT(progress.size(), 2) << progress.size();
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(rui.messages, QStringList());
    // The stored CR LF comes back as a single line break in the box.
    EXPECT_EQ(info.Memo1->toPlainText(), QStringLiteral("Servicé\nZeile 2"));
    EXPECT_EQ(info.StatusLabel->text(), QStringLiteral("Infotext gelesen: 16 Zeichen."));
    EXPECT_EQ(info.ProgressBar1->value(), 100);
    // The busy cursor is removed after the read.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(info.ButtonLesen->isEnabled());

    info.Memo1->setPlainText(QStringLiteral("Größe €"));
    info.ButtonSchreiben->click();
    EXPECT_EQ(rui.messages, QStringList{QStringLiteral("Infotext in das Gerät geschrieben.")});
    EXPECT_EQ(info.StatusLabel->text(), QStringLiteral("Infotext in das Gerät geschrieben."));
    rui.messages.clear();
    const std::string stored = methane.with([](legacy_sim::LegacyDevice& d) {
        // Reads the first ten bytes of the info area back from the simulator.
        std::string s;
        for (int i = 0; i < 10; ++i)
            s += static_cast<char>(
                d.ram(legacy_sim::kVortanInfoBank, std::uint16_t(legacy_sim::kVortanInfoAddress + i)));
        return s;
    });
    // The tenth byte is still the 'Z' of the earlier text, so the write stops after its end marks.
    EXPECT_EQ(stored, std::string("Gr\xF6\xDF"
                                  "e \x80\0\0",
                                  9) +
                          std::string(1, 'Z'));

    // An area without its end mark: the box stays empty and the window says that the device holds no text.
    methane.with([](legacy_sim::LegacyDevice& d) {
        // 2000 bytes of 0xFF leave no end mark anywhere in the area.
        d.fillRam(legacy_sim::kVortanInfoBank, legacy_sim::kVortanInfoAddress, std::string(2000, '\xFF'));
        return 0;
    });
    info.ButtonLesen->click();
    EXPECT_EQ(rui.messages, QStringList());
    EXPECT_EQ(info.Memo1->toPlainText(), QString());
    EXPECT_EQ(info.StatusLabel->text(), QStringLiteral("Das Gerät enthält keinen Infotext."));

    // Too long after conversion: nothing is sent.
    const int writes = methane.requestsOf(21);
    info.Memo1->setPlainText(QString(1999, QLatin1Char('x')));
    info.ButtonSchreiben->click();
    ASSERT_EQ(rui.messages.size(), 1);
    EXPECT_TRUE(rui.messages[0].startsWith(QStringLiteral("Der Infotext ist zu lang")));
    EXPECT_EQ(methane.requestsOf(21), writes);

    // A device of another family.
    rui.messages.clear();
    auto other = legacy_sim::vortanMethane();
    other.serial = "25000009";
    // Reloading the simulator with another serial, then rewriting the port section, makes the same
    // window talk to this device.
    methane.load(other);
    portSection(QStringLiteral("VORTAN"), methane);
    info.ButtonLesen->click();
    EXPECT_EQ(rui.messages, QStringList{QStringLiteral("Gerät ist kein VORTAN")});
    EXPECT_EQ(info.Memo1->toPlainText(), QString());
}

TEST_P(VortanWindows, TestGasEditorStoresAppendsAndDeletes) {
    // The database may already hold sets, so counts are compared with this value.
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM TestGases")).toInt();
    {
        TfrmTestgase w(*dm, nullptr, &rui);
        EXPECT_EQ(w.model->rowCount(), before);
        EXPECT_EQ(w.PageControl1->tabText(13), QStringLiteral("Propan-Sensor 100%"));
        w.BtAppend->click();
        // Appending switches to the second tab.
        EXPECT_EQ(w.PageControl1->currentIndex(), 1);
        w.EditName->setText(QStringLiteral("Prüfgas A"));
        w.Edits[10][0]->setText(QStringLiteral("C3H8"));
        w.Edits[10][1]->setText(QStringLiteral("950.5"));
        // Edits[10][2] stays empty, and the SQLite check below finds Tolerance_Value_min10 NULL.
        w.Edits[10][3]->setText(QStringLiteral("1100"));
        w.BtPost->click();
        EXPECT_EQ(rui.errors, QStringList());
        // Append then cancel leaves nothing.
        w.BtAppend->click();
        w.EditName->setText(QStringLiteral("verworfen"));
        w.BtCancel->click();
        // The cancelled append adds no row: one more than before.
        EXPECT_EQ(w.model->rowCount(), before + 1);
    }
    if (!isMySql()) {
        // A single returned line also shows that 'verworfen' was never stored. 1100.0 is how
        // sqlite3 prints the stored real.
        EXPECT_EQ(dbtest::sqlite3(
                      dm->DatabaseFileName,
                      QStringLiteral("SELECT Name, GasSensor10, Concentration10, Tolerance_Value_max10, "
                                     "Tolerance_Value_min10 IS NULL FROM TestGases "
                                     "WHERE Name IN ('Prüfgas A', 'verworfen')")),
                  QStringLiteral("Prüfgas A|C3H8|950.5|1100.0|1"));
    }
    // This check runs for both providers through the program's connection.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Concentration10 FROM TestGases WHERE Name = ?"),
                     {QStringLiteral("Prüfgas A")})
                  .toDouble(),
              950.5);
    {
        // A new window loads the saved row from the database again.
        TfrmTestgase w(*dm, nullptr, &rui);
        int row = -1;
        for (int r = 0; r < w.model->rowCount(); ++r)
            if (w.model->index(r, w.model->fieldIndex(QStringLiteral("Name"))).data().toString() ==
                QStringLiteral("Prüfgas A"))
                row = r;
        ASSERT_GE(row, 0);
        w.setCurrentRow(row);
        EXPECT_EQ(w.DBTextName->text(), QStringLiteral("Prüfgas A"));
        w.BtDelete->click();
    }
    // The deletion brings the count back to where it started.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TestGases")).toInt(), before);
}

// Runs each test once on SQLite and once on the MariaDB server, named by providerName.
INSTANTIATE_TEST_SUITE_P(Providers, VortanWindows,
                         ::testing::Values(SchemaSql::ProviderSQLite, SchemaSql::ProviderMySQL),
                         dbtest::providerName);

} // namespace
