// The QV3 read-out window end to end: two simulated QV3 behind in-process FTDI adapters, a real database
// (SQLite file or the MariaDB test server), the offscreen platform.
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "Tfrm_QV3_Auslesen.h"

#include "fake_ftdi.h"
#include "qv_loggers.h"

#include <DataGrid.h>
#include <MemTable.h>

#include "tests/ProviderFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>

namespace {

// Registers the shared widget application environment once for this test binary.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

// Parameterised over database providers: logger A has two measurements, the second compressed and
// starting 09:00:00, and logger B has one; there is also one address and a Data row that marks B's
// first measurement as already stored.
class Qv3WindowTest : public dbtest::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        // When the provider is not available the test is skipped, and nothing more may be set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_QV;
        legacy_sim::QvLogger a;
        a.serial = "QV3A0001";
        legacy_sim::QvMeasurement m1, m2;
        m1.samples = {10, 20, 30};
        m2.startTime = "09:00:00";
        m2.compressed = true;
        m2.samples = {5, 5, 5, 5};
        a.measurements = {m1, m2};
        legacy_sim::loadQvLogger(first, a);
        legacy_sim::QvLogger b;
        b.serial = "QV3B0002";
        b.measurements = {m1};
        legacy_sim::loadQvLogger(second, b);
        ftdi->add({"VALMOR QV3 LOGGER", "FTQ1", &first});
        // This adapter has no device behind it and sits between the two loggers, so the test
        // covers an adapter of another kind in the list.
        ftdi->add({"VALMOR IR ADAPTER 1.1", "FTIR", nullptr});
        ftdi->add({"VALMOR QV3 LOGGER", "FTQ2", &second});
        sql(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')"));
        // The first measurement of the second logger is already stored.
        sql(QStringLiteral("INSERT INTO Data (SerialNo, StartTimeMeas, StartDateMeas, Type) VALUES "
                           "('QV3B0002', '08:00:00', '2025-02-03', 'QV')"));
        // Address dialogs are answered by picking the first address, here Muster in Bonn.
        ui.dialogAction = readouttest::pickFirstAddress;
    }
    void TearDown() override {
        // window is a QPointer, so this deletes whatever is still alive and does nothing if the
        // window has already deleted itself.
        delete window.data();
        ProviderFixture::TearDown();
    }

    // Builds the window on the shared data module, points its port at the fake adapters and runs
    // the read-out as the Button2 handler would.
    Tfrm_QV3_Auslesen& read() {
        window = new Tfrm_QV3_Auslesen(*dm, nullptr, &ui);
        window->IrPort1.setFtdiBackend(ftdi);
        window->Loggerart = QStringLiteral("QV3");
        window->Button2Click();
        return *window;
    }
    MemTable& messungen() { return dm->Readout.Messungen; }
    // Finds the Messungen row for a serial and measurement number, or returns -1 if there is none.
    int rowOf(const QString& serial, int number) {
        for (int r = 0; r < messungen().recordCount(); ++r)
            if (messungen().valueAt(r, messungen().fieldIndex(u"SerialNo")).toString() == serial &&
                messungen().valueAt(r, messungen().fieldIndex(u"SerNoMeas")).toInt() == number)
                return r;
        return -1;
    }

    legacy_sim::LegacyDevice first, second;
    std::shared_ptr<legacy_sim::FakeFtdi> ftdi = std::make_shared<legacy_sim::FakeFtdi>();
    readouttest::FakeReadoutUi ui;
    QPointer<Tfrm_QV3_Auslesen> window;
};

TEST_P(Qv3WindowTest, ReadsBothLoggersColoursAndSavesWithAnAddress) {
    // The finished message comes with the bar full, and the bar stays full.
    QList<int> bars;
    // Records the progress bar's value at every message, or -1 if the window is gone by then.
    ui.afterMessage = [&](const QString&) { bars << (window ? window->Gauge1->value() : -1); };
    Tfrm_QV3_Auslesen& w = read();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    EXPECT_EQ(bars, QList<int>{100});
    EXPECT_EQ(w.Gauge1->value(), 100);
    ASSERT_EQ(messungen().recordCount(), 3);
    EXPECT_EQ(w.StatusInfo->text(), QStringLiteral("---"));

    // The stored measurement lime, the new ones white.
    const QAbstractItemModel* view = w.DBGrid1->model();
    const auto colour = [&](int row) {
        // The alpha channel is masked off so that only the RGB value is compared.
        return view->index(row, 0).data(Qt::BackgroundRole).value<QColor>().rgb() & 0xFFFFFF;
    };
    // Lime marks the measurement that matches the Data row inserted in SetUp, and white marks the
    // two that are not stored yet.
    EXPECT_EQ(colour(rowOf("QV3B0002", 1)), 0x00FF00u);
    EXPECT_EQ(colour(rowOf("QV3A0001", 1)), 0xFFFFFFu);
    EXPECT_EQ(colour(rowOf("QV3A0001", 2)), 0xFFFFFFu);

    w.CheckBox1->setChecked(true);
    w.CheckBox1Click();
    // The single question asks whether to store B's measurement again; answering no leaves its
    // existing Data row as it was.
    ui.answers = {false}; // the stored one is not stored again
    w.BitBtn1Click();
    ASSERT_EQ(ui.errors, QStringList());
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions[0].startsWith(
        QStringLiteral("Messung wurde bereits gespeichert! Möchten Sie die Messung noch einmal speichern?")));
    // Saving empties the read-out list.
    EXPECT_EQ(messungen().recordCount(), 0);
    // The database file is read back with sqlite3 only for the SQLite provider; Result1 to Result3
    // of A's first measurement are 10, 30 and 20, the minimum, maximum and mean of its samples 10,
    // 20 and 30, and City comes from the chosen address.
    if (!isMySql()) {
        EXPECT_EQ(
            dbtest::sqlite3(dm->DatabaseFileName,
                            QStringLiteral("SELECT SerialNo, SerNoMeas, StartTimeMeas, Type, City, MenuName, "
                                           "Result1, Result2, Result3 FROM Data ORDER BY SerialNo, "
                                           "SerNoMeas")),
            QStringLiteral("QV3A0001|1|08:00:00|QV|Bonn|Druckmessung|10.0|30.0|20.0\n"
                           "QV3A0001|2|09:00:00|QV|Bonn|Druckmessung|5.0|5.0|5.0\n"
                           "QV3B0002||08:00:00|QV|||||"));
    }
}

TEST_P(Qv3WindowTest, NoLoggerClosesTheWindow) {
    // The adapter set is replaced by an empty one before read() wires it in, so no logger is
    // found.
    ftdi = std::make_shared<legacy_sim::FakeFtdi>();
    Tfrm_QV3_Auslesen& w = read();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Kein QV3 gefunden!")});
    EXPECT_FALSE(w.isVisible());
    // Processing the deferred deletes lets the QPointer show that the window has deleted itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

INSTANTIATE_TEST_SUITE_P(Providers, Qv3WindowTest,
                         ::testing::Values(SchemaSql::ProviderSQLite, SchemaSql::ProviderMySQL),
                         dbtest::providerName);

} // namespace
