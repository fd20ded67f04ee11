// The analysis frame of the DVX page: stored measurements and their results, the read-out of DVX devices
// with the real link and device libraries over an emulated adapter whose Bluetooth module reaches device
// simulators, and the column-title dialog.
#include "DataGrid.h"
#include "DvxTestSupport.h"
#include "TFrm_BasePageControl.h"
#include "TFrm_DVXAnalysis.h"
#include "emulated_adapter.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

using dvxtest::DvxFixture;

namespace {

// Stores the five generated measurements of device 100/00042.
void storeFiveMeasurements(DvxFixture& f) {
    QTemporaryDir dir;
    DvxReadoutArea area;
    const DvxReadoutArea::Device device{f.deviceId(), QStringLiteral("Quenda3"), 100};
    for (const QByteArray& file : dvxtest::readoutFiles(dir.path()))
        area.ImportMeasFile(f.dm->MEAS_Import, file, device, false, *f.dm);
    const int save = area.Meas.fieldIndex(u"Save");
    for (int row = 0; row < area.Meas.recordCount(); ++row) {
        area.Meas.moveTo(row);
        area.Meas.edit();
        area.Meas.setValue(save, true);
        area.Meas.post();
    }
    f.dm->SaveMeasAtDB(area.Meas, area.MeasData, area.Resultfields);
}

} // namespace

TEST(DvxAnalysis, StoredMeasurementIsChosenForItsDetails) {
    DvxFixture f;
    linkemu::Bus bus;
    storeFiveMeasurements(f);
    f.dm->SetCurrentDeviceType(100);
    TFrm_BasePageControl page(*f.dm);
    auto* frame = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->ReadType(), DVX_Read_NotAssigned);
    EXPECT_EQ(frame->SMDBGrid1->model()->rowCount(), 5);
    EXPECT_EQ(frame->currentMeasId(), QString());

    QSignalSpy asked(frame, &TFrm_DVXAnalysis::OnMeasDblClick);
    frame->measDblClick(); // no current measurement: nothing
    EXPECT_EQ(asked.size(), 0);
    const QString id = f.sql(QStringLiteral("SELECT ID FROM Meas ORDER BY Start_time LIMIT 1 OFFSET 2"));
    ASSERT_TRUE(frame->selectMeas(id));
    EXPECT_EQ(frame->currentMeasId(), id);
    EXPECT_EQ(frame->currentMenuId(), 1007);
    EXPECT_FALSE(frame->selectMeas(QStringLiteral("{00000000-0000-0000-0000-000000000000}")));
    // The results of the current measurement, with their names: the third file has four.
    EXPECT_EQ(frame->SMDBGrid2->model()->rowCount(), 4);
    frame->measDblClick();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<QObject*>(), frame);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
