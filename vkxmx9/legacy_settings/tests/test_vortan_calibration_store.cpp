// What a calibration leaves behind: a sensor's gain and test flag in every menu item of a simulated Vortan
// (the second memory for the propane sensors of a propane device), its date slot, a refused write reported,
// and the result row with the live curve in table Data, read back with the sqlite3 tool, the independent
// python reader and our own reader, on SQLite and on the MariaDB test server.
#include "CurveReaderSupport.h"
#include "VortanSimSupport.h"

#include "VortanCalibration.h"
#include "VortanSetup.h"

#include "ReadoutTestSupport.h"
#include "tests/ProviderFixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace vortan;
using namespace vortantest;

namespace {

class VortanCalibrationDevice : public ::testing::Test {
protected:
    // Hands the simulator to head before the session is built on head.port, so the read talks to
    // this device; a failed read is only a non-fatal failure and the session is still returned.
    std::unique_ptr<SetupSession> readDevice(SimVortan& v) {
        head.hold(v);
        auto s = std::make_unique<SetupSession>(head.port);
        const Outcome read = s->read();
        EXPECT_TRUE(read.ok) << read.message.toStdString();
        return s;
    }
    // Collects Menuepunkt_Nummer of each setup row in table order; the tests walk these to check
    // the addresses of every menu item.
    QList<int> menus(SetupSession& s) {
        QList<int> out;
        for (int r = 0; r < s.VortanSetup.recordCount(); ++r)
            out << s.VortanSetup.valueAt(r, s.VortanSetup.fieldIndex(u"Menuepunkt_Nummer")).toInt();
        return out;
    }
    SimVortan vortan;
    Head head;
};

TEST_F(VortanCalibrationDevice, GainAndFlagGoIntoEveryMenuItem) {
    vortan.load(legacy_sim::vortanMethane());
    auto s = readDevice(vortan);
    // Puts the cursor on the second row so the check below shows that writing the sensor status
    // leaves the current record where it was.
    s->VortanSetup.moveTo(1);
    ASSERT_TRUE(writeSensorStatus(head.port, s->VortanSetup, s->VortanSetting, 6, 1, 1.25f));
    EXPECT_EQ(s->VortanSetup.recNo(), 1);
    ASSERT_TRUE(writeDateSlot(head.port, s->VortanSetting, 6, QDate(2026, 3, 10)));
    const std::string image = vortan.config();
    for (int r = 0; r < s->VortanSetup.recordCount(); ++r) {
        const int menu = menus(*s)[r];
        SCOPED_TRACE(menu);
        EXPECT_FLOAT_EQ(realAt(image, gainAddress(menu, 6, s->VortanSetting)), 1.25f);
        // Flag addresses index the image string from 1, hence the -1.
        EXPECT_EQ(image[std::size_t(testFlagAddress(menu, 6, s->VortanSetting) - 1)], 1);
        // Besides the device, the in-memory setup table must carry the new gain in every row.
        EXPECT_FLOAT_EQ(s->VortanSetup.valueAt(r, s->VortanSetup.fieldIndex(u"gain_Sensor6")).toFloat(),
                        1.25f);
    }
    // The set-up's own reading of the date table sees the new date.
    ASSERT_TRUE(s->refreshDueDates().ok);
    // Sensor 6's date slot was written with 10.03.2026, so refreshDueDates must read back that
    // date.
    EXPECT_EQ(s->KalibrierDaten[6], QDate(2026, 3, 10));

    // A passed sensor keeps its gain: only the flag changes.
    const std::string before = vortan.config();
    ASSERT_TRUE(writeSensorStatus(head.port, s->VortanSetup, s->VortanSetting, 7, 1, -1));
    std::set<int> flags;
    for (int menu : menus(*s))
        flags.insert(testFlagAddress(menu, 7, s->VortanSetting));
    // Any byte that differs must be one of sensor 7's flag addresses, which proves that the -1
    // call wrote no gain bytes.
    std::set<int> changed = diff(before, vortan.config());
    for (int a : changed)
        EXPECT_TRUE(flags.count(a)) << a;
}

TEST_F(VortanCalibrationDevice, PropaneSensorsLieInTheSecondMemoryAndRefusalsAreReported) {
    vortan.load(legacy_sim::vortanPropane());
    auto s = readDevice(vortan);
    // A propane device reads as glPropan, and that setting puts sensor 1 in the second memory.
    ASSERT_EQ(s->VortanSetting, TVortanSetting::glPropan);
    ASSERT_TRUE(writeSensorStatus(head.port, s->VortanSetup, s->VortanSetting, 1, 1, 0.9f));
    const std::string second = vortan.config(true);
    for (int menu : menus(*s))
        EXPECT_FLOAT_EQ(realAt(second, gainAddress(menu, 1, s->VortanSetting) - kSecondImageOffset), 0.9f);

    // Four error frames are queued so the device answers the next write requests with errors;
    // writeSensorStatus must then return false instead of success.
    vortan.with([](legacy_sim::LegacyDevice& d) {
        for (int k = 0; k < 4; ++k)
            d.queueFault({legacy_sim::Fault::ErrorFrame, 1, 2});
        return 0;
    });
    EXPECT_FALSE(writeSensorStatus(head.port, s->VortanSetup, s->VortanSetting, 1, 1, 0.95f));
}

// Registers the widget application as a global gtest environment, so it is set up before any test
// in this binary runs.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

class VortanCalibrationStore : public dbtest::ProviderFixture {
protected:
    // If the provider fixture skipped or failed, dm is not set up, so the device type is left
    // alone; otherwise the Vortan type is chosen before results are stored.
    void SetUp() override {
        ProviderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Vortan;
    }
};

TEST_P(VortanCalibrationStore, ResultRowWithItsLiveCurve) {
    dm->Readout.MakeMemoryTables();
    MemTable& curve = dm->Readout.Messdaten(0);
    // The curve is emptied first, so the stored result holds exactly the three samples appended
    // below.
    curve.emptyTable();
    const QDateTime start(QDate(2026, 3, 10), QTime(9, 0, 0));
    // Three samples 500 ms apart: AD8 is 20.9, 19.9 and 18.9, MARKER8 is 20.5, 19.5 and 18.5, and
    // AD14 is 30 in each.
    for (int k = 0; k < 3; ++k) {
        curve.append();
        curve.setValue(u"DatumZeit", start.addMSecs(500 * k));
        curve.setValue(u"AD8", 20.9 - k);
        curve.setValue(u"MARKER8", 20.5 - k);
        curve.setValue(u"AD14", 30.0);
        curve.post();
    }
    CalibrationResult r;
    r.serialNo = QStringLiteral("23000101");
    r.softwareVersion = QStringLiteral("23013506");
    r.adjusted = true;
    r.sensorCaption = QStringLiteral("O2");
    r.gain = 1.1f;
    r.minimum = true;
    r.extreme = 18.9f;
    r.nominal = 18.0f;
    r.unit = QStringLiteral("% vol.");
    // The returned IntIncNo is the key both for the row query and for reloading the curve.
    const qint64 key = storeResult(*dm, r);

    QSqlQuery q =
        sql(QStringLiteral("SELECT SerialNo, SW_version, MenuNumber, MenuName, ResultName1, ResultName2, "
                           "ResultName3, Result3, ResultName4, Result4, ResultName5, Result5, ResultName6, "
                           "ResultName7 FROM Data WHERE IntIncNo = ?"),
            {key});
    ASSERT_TRUE(q.next());
    QStringList got;
    for (int i = 0; i < 14; ++i)
        got << q.value(i).toString();
    // adjusted = true gives "Justage" in ResultName1, and the row is filed under menu 99 with the
    // name "Kalibrierung / Justage".
    EXPECT_EQ(got.mid(0, 7),
              (QStringList{"23000101", "23013506", "99", "Kalibrierung / Justage", "Justage", "O2", "GAIN"}));
    EXPECT_NEAR(got[7].toDouble(), 1.1, 1e-6);
    // minimum = true labels the extreme "MIN:"; otherwise it would be "MAX:", as in the run tests.
    EXPECT_EQ(got[8], "MIN:");
    EXPECT_NEAR(got[9].toDouble(), 18.9, 1e-5);
    EXPECT_EQ(got.mid(10, 1), QStringList{"Testgaskonzentration:"});
    EXPECT_EQ(got.mid(12), (QStringList{"% vol.", "CH4"}));

    // Our own reader gives the curve back.
    dm->Readout.LoadMessTable(*dm, key);
    MemTable& back = dm->Readout.Messdaten(0);
    ASSERT_EQ(back.recordCount(), 3);
    // The third sample's AD8, 20.9 - 2 = 18.9, must come back unchanged.
    EXPECT_DOUBLE_EQ(back.valueAt(2, back.fieldIndex(u"AD8")).toDouble(), 18.9);

    if (isMySql())
        return;
    // The sqlite3 tool and the independent python reader.
    const QString file = dm->DatabaseFileName;
    // The sqlite3 tool prints columns joined by '|'; the last 1 says the curve blob is not empty.
    EXPECT_EQ(dbtest::sqlite3(file, QStringLiteral("SELECT MenuNumber, ResultName1, ResultName7, "
                                                   "length(MeasuredData0) > 0 FROM Data WHERE IntIncNo = %1")
                                        .arg(key)),
              "99|Justage|CH4|1");
    const QJsonArray rows = pythonCurveRows(file, key);
    ASSERT_EQ(rows.size(), 3);
    // Each python row begins with one value, then AD0 to AD15 and then the MARKER columns. So AD8
    // is at 1 + 8 and MARKER8 at 1 + 16 + 8, and the second sample gives 19.9 and 19.5.
    EXPECT_NEAR(rows[1].toArray()[1 + 8].toDouble(), 19.9, 1e-9);      // AD8
    EXPECT_NEAR(rows[1].toArray()[1 + 16 + 8].toDouble(), 19.5, 1e-9); // MARKER8
}

INSTANTIATE_TEST_SUITE_P(Providers, VortanCalibrationStore,
                         ::testing::Values(SchemaSql::ProviderSQLite, SchemaSql::ProviderMySQL),
                         dbtest::providerName);

} // namespace
