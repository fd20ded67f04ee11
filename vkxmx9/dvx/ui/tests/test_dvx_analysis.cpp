// The analysis frame of the DVX page: stored measurements and their results, the read-out of DVX devices
// with the real link and device libraries over an emulated adapter (its Bluetooth module reaches device
// simulators by address, its infrared channel one simulator), and the column-title dialog.
#include "DataGrid.h"
#include "DvxReadoutDevice.h"
#include "DvxTestSupport.h"
#include "FieldCaptions.h"
#include "GridFilterBar.h"
#include "MemTable.h"
#include "TFrm_BasePageControl.h"
#include "TFrm_DVXAnalysis.h"
#include "TFrm_DVXAnalysisDetails.h"
#include "TVKX_ConnectButton.h"
#include "TfrmDVXGridLabeling.h"
#include "TlsTestServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using dvxtest::DvxFixture;
using dvxtest::ReadoutDevice;
using dvxtest::waitFor;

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

const QString Finished = QStringLiteral("Vorgang abgeschlossen. ");

// A DVX page of device type 100 over an emulated adapter with a Bluetooth module.
struct ReadoutPage {
    DvxFixture f;
    linkemu::Bus bus;
    std::shared_ptr<linkemu::Adapter> adapter;
    std::unique_ptr<TFrm_BasePageControl> page;
    TFrm_DVXAnalysis* frame = nullptr;
    // Status values each device row showed, in order.
    QMap<int, QList<int>> progress;

    ReadoutPage() {
        adapter = bus.add({.proc_id = 0x2222000000000003ULL});
        adapter->set_bt_module({});
        adapter->set_flush_ms(8);
        bus.use_real_time(true);
        f.dm->SetCurrentDeviceType(100);
        page = std::make_unique<TFrm_BasePageControl>(*f.dm);
        page->resize(1100, 700);
        page->show();
        frame = qobject_cast<TFrm_DVXAnalysis*>(page->activeFrame());
        EXPECT_NE(frame, nullptr);
        QObject::connect(&frame->Devices, &MemTable::rowChanged, [this](int row) {
            const QVariant v = frame->Devices.valueAt(row, frame->Devices.fieldIndex(u"Status"));
            if (!progress[row].isEmpty() && progress[row].last() == v.toInt())
                return;
            progress[row] << v.toInt();
        });
    }
    void popup(const QString& text) const {
        for (QAction* a : page->buConnect->PopupMenu()->actions())
            if (a->text() == text) {
                page->buConnect->PopupOpening();
                ASSERT_TRUE(a->isEnabled()) << text.toStdString();
                a->trigger();
                return;
            }
        FAIL() << text.toStdString();
    }
    // Ticks a row's check box in a grid as a click does.
    static void tick(DataGrid* grid, int row, bool on = true) {
        QAbstractItemModel* m = grid->model();
        ASSERT_TRUE(m->setData(m->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    QString cell(const MemTable& t, int row, const char* field) const {
        return t.valueAt(row, t.fieldIndex(QString::fromLatin1(field))).toString();
    }
    // Starts an infrared read-out of five files from a slow device (its answers come late) and returns once
    // the first file has been read, with the read-out still running.
    std::unique_ptr<ReadoutDevice> slowInfraredReadOut(const QString& folder) {
        auto device = std::make_unique<ReadoutDevice>(77, std::vector<std::string>{"--answer-delay", "0.2"});
        device->store(ReadoutDevice::numbered(dvxtest::readoutFiles(folder, 77, 0, 5), 0));
        adapter->carry(linkemu::Ir, device->fd);
        bool read = false;
        popup(QStringLiteral("Messdaten lesen IR"));
        const QMetaObject::Connection progress =
            QObject::connect(frame->pbIRRead, &QProgressBar::valueChanged, [&read] { read = true; });
        waitFor([&] { return read; });
        QObject::disconnect(progress);
        EXPECT_TRUE(read);
        EXPECT_TRUE(frame->readThreadRunning());
        return device;
    }
    // Waits for the end of the read-out and gives its closing message.
    QString finish() {
        waitFor([&] { return !f.ui.messages.isEmpty() && f.ui.messages.last().startsWith(Finished); });
        EXPECT_FALSE(f.ui.messages.isEmpty());
        QApplication::processEvents(); // the posted freeing of the thread
        return f.ui.messages.isEmpty() ? QString() : f.ui.messages.last();
    }
};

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

    // Deleting: No keeps everything; Yes deletes the marked ones, or the current one when none is marked.
    f.ui.answers = {false};
    frame->buDelete->click();
    EXPECT_EQ(f.sql(QStringLiteral("SELECT count(*) FROM Meas")), QStringLiteral("5"));
    EXPECT_EQ(f.ui.questions.last(), QStringLiteral("Sollen die Messdaten unwiderruflich gelöscht werden?"));
    f.ui.answers = {true};
    frame->buDelete->click();
    EXPECT_EQ(f.sql(QStringLiteral("SELECT count(*) FROM Meas WHERE ID = '%1'").arg(id)),
              QStringLiteral("0"));
    EXPECT_EQ(f.sql(QStringLiteral("SELECT count(*) FROM Resultfields WHERE Meas_ID = '%1'").arg(id)),
              QStringLiteral("0"));
    frame->SMDBGrid1->selectRow(0);
    frame->SMDBGrid1->selectionModel()->select(frame->SMDBGrid1->model()->index(2, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.ui.answers = {true};
    frame->buDelete->click();
    EXPECT_EQ(f.sql(QStringLiteral("SELECT count(*) FROM Meas")), QStringLiteral("2"));
    EXPECT_EQ(f.sql(QStringLiteral("SELECT count(*) FROM Meas_Data")), QStringLiteral("2"));
    EXPECT_EQ(frame->SMDBGrid1->model()->rowCount(), 2);
}

TEST(DvxAnalysis, FilterBarNarrowsTheListAndItsExchangeExportAndTheNavigatorWalksIt) {
    DvxFixture f;
    linkemu::Bus bus;
    storeFiveMeasurements(f);
    f.dm->SetCurrentDeviceType(100);
    TFrm_BasePageControl page(*f.dm);
    page.resize(1100, 700);
    page.show();
    auto* frame = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
    ASSERT_NE(frame, nullptr);
    QAbstractItemModel* list = frame->SMDBGrid1->model();
    ASSERT_EQ(list->rowCount(), 5);
    const QStringList times =
        f.sql(QStringLiteral("SELECT Start_Time FROM Meas ORDER BY Start_time")).split('\n');
    ASSERT_EQ(times.size(), 5);

    // A range of start times, typed: it applies on its own shortly after.
    // The bar's fields stand under the columns, named by their titles.
    QLineEdit* time = frame->FilterBar->edit(QStringLiteral("Startzeit"));
    ASSERT_NE(time, nullptr);
    time->setText(times[1] + QStringLiteral("--") + times[3]);
    waitFor([&] { return list->rowCount() == 3; }, 20000);
    EXPECT_EQ(list->rowCount(), 3);
    // A text keeps the values that begin with it, its pattern characters taken as they stand; filters
    // combine.
    QLineEdit* serial = frame->FilterBar->edit(QStringLiteral("Seriennummer"));
    ASSERT_NE(serial, nullptr);
    const struct {
        const char* text;
        int rows;
    } cases[] = {{"100/0004", 3}, {"00042", 0}, {"100/0009", 0}, {"%", 0}, {"_00/00042", 0}, {"", 3}};
    for (const auto& c : cases) {
        serial->setText(QString::fromUtf8(c.text));
        frame->FilterBar->apply();
        EXPECT_EQ(list->rowCount(), c.rows) << c.text;
    }

    // The exchange export takes the list as it is filtered.
    f.ui.saveName = f.root.root() + QStringLiteral("/Auswahl.MXEN");
    ASSERT_TRUE(f.dm->ExportMeas(QStringLiteral("Datenaustauschdatei erstellen"), false));
    EXPECT_EQ(
        dvxtest::runSql(f.ui.saveName, QStringLiteral("SELECT Start_Time FROM Meas ORDER BY Start_time")),
        times.mid(1, 3).join('\n'));

    // The navigator: post and cancel have nothing to do on the read-only list.
    using A = TFrm_DVXAnalysis;
    const auto row = [&] { return frame->SMDBGrid1->currentIndex().row(); };
    EXPECT_FALSE(frame->navButton(A::NavPost)->isEnabled());
    EXPECT_FALSE(frame->navButton(A::NavCancel)->isEnabled());
    const struct {
        A::NavButton button;
        int row;
    } steps[] = {{A::NavFirst, 0}, {A::NavNext, 1}, {A::NavLast, 2}, {A::NavPrior, 1}, {A::NavPrior, 0}};
    for (const auto& step : steps) {
        ASSERT_TRUE(frame->navButton(step.button)->isEnabled()) << step.button;
        frame->navButton(step.button)->click();
        EXPECT_EQ(row(), step.row) << step.button;
    }
    EXPECT_FALSE(frame->navButton(A::NavPrior)->isEnabled());
    frame->navButton(A::NavLast)->click();
    EXPECT_FALSE(frame->navButton(A::NavNext)->isEnabled());
    frame->navButton(A::NavPrior)->click();
    // Refresh shows a measurement stored meanwhile and keeps the current one.
    const QString current = frame->currentMeasId();
    f.sql(
        QStringLiteral("UPDATE Meas SET Start_Time = '%1' WHERE Start_Time = '%2'").arg(times[2], times[4]));
    frame->navButton(A::NavRefresh)->click();
    EXPECT_EQ(list->rowCount(), 4);
    EXPECT_EQ(frame->currentMeasId(), current);
    // Delete: the current one after the question.
    f.ui.answers = {true};
    frame->navButton(A::NavDelete)->click();
    EXPECT_EQ(f.ui.questions.last(), QStringLiteral("Sollen die Messdaten unwiderruflich gelöscht werden?"));
    EXPECT_EQ(f.sql(QStringLiteral("SELECT count(*) FROM Meas WHERE ID = '%1'").arg(current)),
              QStringLiteral("0"));
    EXPECT_EQ(list->rowCount(), 3);

    // The next overview of the page shows the filter the list still has; clearing it shows all.
    page.ShowRootFrameOfPage();
    frame = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->SMDBGrid1->model()->rowCount(), 3);
    EXPECT_EQ(frame->FilterBar->edit(QStringLiteral("Startzeit"))->text(),
              times[1] + QStringLiteral("--") + times[3]);
    frame->FilterBar->edit(QStringLiteral("Startzeit"))->clear();
    frame->FilterBar->apply();
    EXPECT_EQ(frame->SMDBGrid1->model()->rowCount(), 4);
}

TEST(DvxAnalysis, TitleCheckBoxesAreDrawnAndTickEveryRow) {
    ReadoutPage p;
    p.f.dm->AddDevice(QStringLiteral("Keller"), QStringLiteral("100/00077"), QStringLiteral("001A7D000077"),
                      100);
    p.popup(QStringLiteral("Messdaten lesen BT"));
    ASSERT_EQ(p.frame->Devices.recordCount(), 2);
    QApplication::processEvents();
    const struct {
        DataGrid* grid;
        QCheckBox* box;
    } titles[] = {{p.frame->SMDBGrid4, p.frame->cbAllDevices}, {p.frame->SMDBGrid3, p.frame->cbAddAllMeas}};
    for (const auto& t : titles) {
        QHeaderView* header = t.grid->horizontalHeader();
        ASSERT_GT(header->width(), 0);
        const QRect box(header->sectionViewportPosition(0) + 3, 3, 10, 10);
        const QImage empty = header->grab().toImage().copy(box);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(box.left() + 20, header->height() / 2));
        EXPECT_TRUE(t.box->isChecked());
        const QImage ticked = header->grab().toImage().copy(box);
        EXPECT_NE(empty, ticked);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(box.left() + 20, header->height() / 2));
        EXPECT_FALSE(t.box->isChecked());
        EXPECT_EQ(header->grab().toImage().copy(box), empty);
    }
    // Ticked through the title: every device row.
    QHeaderView* header = p.frame->SMDBGrid4->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 20, 5));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(p.frame->SMDBGrid4->model()->index(row, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(DvxAnalysis, BluetoothReadOutOfTwoDevicesThenStoringAndReadingAgain) {
    QLocale::setDefault(QLocale(QLocale::German));
    ReadoutPage p;
    QTemporaryDir dir;
    // Two devices in reach with three files each; the fixture's device 100/00042 is out of reach.
    ReadoutDevice a(77), b(78);
    const QList<QByteArray> filesA = dvxtest::readoutFiles(dir.path() + "/a", 77, 0, 3);
    const QList<QByteArray> filesB = dvxtest::readoutFiles(dir.path() + "/b", 78, 3, 3);
    a.store(ReadoutDevice::numbered(filesA, 0));
    b.store(ReadoutDevice::numbered(filesB, 3));
    p.adapter->bt_peer("001A7D000077", a.fd);
    p.adapter->bt_peer("001A7D000078", b.fd);
    p.f.dm->AddDevice(QStringLiteral("Keller"), QStringLiteral("100/00077"), QStringLiteral("001A7D000077"),
                      100);
    p.f.dm->AddDevice(QStringLiteral("Bad"), QStringLiteral("100/00078"), QStringLiteral("001A7D000078"),
                      100);
    // A row whose address now reaches another device: nothing of that device is taken for this row's.
    p.adapter->bt_peer("001A7D000079", a.fd);
    p.f.dm->AddDevice(QStringLiteral("Alt"), QStringLiteral("100/00079"), QStringLiteral("001A7D000079"),
                      100);

    // Before a kind is chosen, "Auslesen" says so.
    p.frame->buStartBT->click();
    EXPECT_EQ(p.f.ui.messages, QStringList{"Es wurde keine Verbindungsart ausgewählt."});
    p.f.ui.messages.clear();

    p.popup(QStringLiteral("Messdaten lesen BT"));
    EXPECT_EQ(p.frame->ReadType(), DVX_Read_BT);
    ASSERT_EQ(p.frame->Devices.recordCount(), 4);
    // The title of the Selected column ticks every device and keeps the current row.
    p.frame->Devices.moveTo(1);
    emit p.frame->SMDBGrid4->titleClicked(QStringLiteral("Selected"));
    EXPECT_EQ(p.frame->Devices.recNo(), 1);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(p.frame->SMDBGrid4->model()->index(row, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    p.frame->buStartBT->click();
    p.frame->buStartBT->click(); // a second click starts no second read-out
    EXPECT_FALSE(p.frame->buStartBT->isEnabled());
    EXPECT_EQ(p.finish(), Finished + QStringLiteral("Es wurden 6 Messungen ausgelesen."));
    EXPECT_EQ(p.f.ui.messages.size(), 1);
    EXPECT_TRUE(p.frame->buStartBT->isEnabled());
    EXPECT_FALSE(p.frame->readThreadExists());
    EXPECT_EQ(p.page->buConnect->ConnectedState(), buCoNotConnected);

    // The unreachable device says so; each of the others went 33, 67, 100.
    const MemTable& devices = p.frame->Devices;
    EXPECT_EQ(p.cell(devices, 0, "Statusinfo"), QStringLiteral("Verbindung fehlgeschlagen!"));
    EXPECT_EQ(p.progress.value(1), QList<int>({0, 33, 67, 100}));
    EXPECT_EQ(p.progress.value(2), QList<int>({0, 33, 67, 100}));
    EXPECT_EQ(p.cell(devices, 1, "Statusinfo"), QString());
    EXPECT_EQ(p.cell(devices, 3, "Statusinfo"), QStringLiteral("Verbindung fehlgeschlagen!"));
    EXPECT_EQ(p.progress.value(3), QList<int>({0}));
    // Six new measurements of the two devices, none stored yet.
    const MemTable& meas = p.frame->Meas;
    ASSERT_EQ(meas.recordCount(), 6);
    EXPECT_EQ(p.cell(meas, 0, "Serial"), QStringLiteral("100/00077"));
    EXPECT_EQ(p.cell(meas, 0, "Device_Name"), QStringLiteral("Keller"));
    EXPECT_EQ(p.cell(meas, 5, "Serial"), QStringLiteral("100/00078"));
    EXPECT_EQ(p.cell(meas, 5, "Device_Name"), QStringLiteral("Bad"));
    EXPECT_EQ(p.cell(meas, 0, "LocatedInDB"), QStringLiteral("F"));
    EXPECT_FALSE(p.frame->SMDBGrid3->model()->index(0, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(p.frame->MeasData.storedRowCount(), 6);
    EXPECT_EQ(p.frame->Resultfields.storedRowCount(), 3 + 4 + 3 + 3 + 3 + 3);
    // The current read measurement's results with their names.
    p.frame->SMDBGrid3->setCurrentIndex(p.frame->SMDBGrid3->model()->index(2, 1));
    EXPECT_EQ(p.frame->VQResults.recordCount(), 4);

    // Ticking all and storing: the measurements land in the database with the device's files as they were.
    emit p.frame->SMDBGrid3->titleClicked(QStringLiteral("Save"));
    p.frame->Button2->click();
    EXPECT_EQ(meas.recordCount(), 0);
    EXPECT_EQ(p.f.sql(QStringLiteral("SELECT count(*) FROM Meas")), QStringLiteral("6"));
    for (int n = 0; n < 6; ++n) {
        const QByteArray& file = n < 3 ? filesA[n] : filesB[n - 3];
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000 + 60 * n, QTimeZone::utc());
        EXPECT_EQ(
            p.f.sql(QStringLiteral("SELECT d.Serial || '|' || hex(md.Data) FROM Meas m JOIN Devices d ON "
                                   "m.Device_ID = d.ID JOIN Meas_Data md ON md.Meas_ID = m.ID WHERE "
                                   "m.Start_date = '%1' AND m.Start_time = '%2'")
                        .arg(start.date().toString(Qt::ISODate), start.time().toString(Qt::ISODate))),
            QStringLiteral("100/0007%1|").arg(n < 3 ? 7 : 8) + QString::fromLatin1(file.toHex().toUpper()))
            << n;
    }

    // Read again: nothing new, each device's progress still ends at 100.
    p.f.ui.messages.clear();
    p.progress.clear();
    p.popup(QStringLiteral("Messdaten lesen BT"));
    p.tick(p.frame->SMDBGrid4, 1);
    p.tick(p.frame->SMDBGrid4, 2);
    p.frame->buStartBT->click();
    EXPECT_EQ(p.finish(), Finished + QStringLiteral("Es wurden keine neuen Messungen gefunden."));
    EXPECT_EQ(p.progress.value(2), QList<int>({0, 33, 67, 100}));
    EXPECT_EQ(p.cell(p.frame->Devices, 0, "Statusinfo"), QString()); // not ticked, not tried

    // Read all: the stored ones again, marked and shown on lime.
    p.f.ui.messages.clear();
    p.popup(QStringLiteral("Messdaten lesen BT"));
    p.tick(p.frame->SMDBGrid4, 2);
    p.frame->cbReadAllMeas->setChecked(true);
    p.frame->buStartBT->click();
    EXPECT_EQ(p.finish(), Finished + QStringLiteral("Es wurden 3 Messungen ausgelesen."));
    ASSERT_EQ(meas.recordCount(), 3);
    EXPECT_EQ(p.cell(meas, 0, "LocatedInDB"), QStringLiteral("T"));
    EXPECT_EQ(p.frame->SMDBGrid3->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
              QColor(0, 255, 0));
    // "X" closes the read-out area.
    p.frame->buCloseGrid->click();
    EXPECT_EQ(meas.recordCount(), 0);
    EXPECT_FALSE(p.frame->cbReadAllMeas->isChecked());
}

TEST(DvxAnalysis, InfraredReadOutAddsTheDeviceListsBrokenFilesAndRefusesOtherTypes) {
    QLocale::setDefault(QLocale(QLocale::German));
    ReadoutPage p;
    QTemporaryDir dir;
    ReadoutDevice device(77);
    QList<std::pair<qint64, QByteArray>> files =
        ReadoutDevice::numbered(dvxtest::readoutFiles(dir.path(), 77, 0, 2), 0);
    // A file that is no measurement: listed as failed and leaving no row behind.
    files.append({1700000000 + 600, QByteArray("\xc1\xc1\xc1\xc1")});
    // Filler that reads as MessagePack but holds no measurement block: refused with its name and why.
    QByteArray filler;
    for (int i = 0; i < 8 * 256; ++i)
        filler.append(char(i % 256));
    files.append({1700000000 + 1200, filler});
    device.store(files);
    p.adapter->carry(linkemu::Ir, device.fd);

    p.popup(QStringLiteral("Messdaten lesen IR")); // starts at once
    EXPECT_EQ(p.frame->ReadType(), DVX_Read_IR);
    QList<int> bar;
    QObject::connect(p.frame->pbIRRead, &QProgressBar::valueChanged, [&](int v) { bar << v; });
    const QString done = p.finish();
    ASSERT_GE(p.f.ui.messages.size(), 2) << p.f.ui.messages.join(u'|').toStdString();
    EXPECT_TRUE(
        p.f.ui.messages[0].startsWith(QStringLiteral("Es sind folgende Fehler aufgetreten: \r\nMessung vom: "
                                                     "14.11.2023 22:23:20")))
        << p.f.ui.messages[0].toStdString();
    EXPECT_TRUE(p.f.ui.messages[0].contains(
        QStringLiteral("Messung vom: 14.11.2023 22:33:20\r\n/sdcard/Meas/20231114/223320.KJW: Die Datei ist keine "
                       "Messung: sie enthält keinen Messungsblock.\r\n")))
        << p.f.ui.messages[0].toStdString();
    EXPECT_EQ(done, Finished + QStringLiteral("Es wurden 2 neue Messungen ausgelesen."));
    EXPECT_EQ(bar, QList<int>({25, 50, 75, 100, 0}));
    // The read measurements' columns carry their titles, not their field names.
    QStringList titles;
    for (int c = 0; c < p.frame->SMDBGrid3->model()->columnCount(); ++c)
        if (!p.frame->SMDBGrid3->isColumnHidden(c))
            titles << p.frame->SMDBGrid3->model()->headerData(c, Qt::Horizontal).toString();
    for (const char* title : {"Speichern", "Startzeit", "Gerät", "Prüfung"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(title))) << titles.join(u',').toStdString();
    for (const char* field : {"Save", "Start_time", "Device_Name", "Menu_ID"})
        EXPECT_FALSE(titles.contains(QString::fromUtf8(field))) << titles.join(u',').toStdString();
    // The device was new: registered, and its measurements refer to it.
    EXPECT_EQ(p.f.sql(QStringLiteral("SELECT Name, Device_Typ FROM Devices WHERE Serial = '100/00077'")),
              QStringLiteral("Quenda3|100"));
    const QString id = p.f.sql(QStringLiteral("SELECT ID FROM Devices WHERE Serial = '100/00077'"));
    const MemTable& meas = p.frame->Meas;
    ASSERT_EQ(meas.recordCount(), 2);
    EXPECT_EQ(p.cell(meas, 1, "Device_ID"), id);
    EXPECT_EQ(p.frame->MeasData.storedRowCount(), 2);
    EXPECT_EQ(p.frame->Resultfields.storedRowCount(), 6);

    // A device of another type is refused with the page's message, nothing read.
    p.f.ui.messages.clear();
    device.sim.control("set device_type 110");
    p.frame->buStartBT->click();
    EXPECT_EQ(p.finish(), Finished + QStringLiteral("Das Gerät ist kein Lentaro quenda3, die Verbindung wird "
                                                    "wieder getrennt!"));
    EXPECT_EQ(meas.recordCount(), 0);

    // No device in front of the head: the time-out is said, not "nothing new".
    p.adapter->carry(linkemu::Ir, -1);
    p.f.ui.messages.clear();
    p.frame->buStartBT->click();
    EXPECT_EQ(p.finish(), Finished + QStringLiteral("Verbindung fehlgeschlagen, Timeout abgelaufen!"));
}

TEST(DvxAnalysis, LeavingThePageDuringAReadOutEndsItFirst) {
    ReadoutPage p;
    QTemporaryDir dir;
    // A slow device, so the page goes while files are being read.
    const auto device = p.slowInfraredReadOut(dir.path());
    // The frame is replaced (its deletion deferred), then the page goes at once.
    p.page->ShowRootFrameOfPage();
    EXPECT_NE(p.page->activeFrame(), p.frame);
    p.page.reset();
    // The read-out ended before the adapter was closed; nothing is reported afterwards.
    EXPECT_FALSE(p.adapter->claimed());
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(p.f.ui.messages.isEmpty());
}

TEST(DvxAnalysis, ImportOfAnExchangeFileEndsARunningReadOutAndClearsThePageFirst) {
    QTemporaryDir dir;
    const QString exchange = dir.path() + QStringLiteral("/five.MXEN");
    {
        // The five measurements of another database.
        DvxFixture other(QStringLiteral("Other.DVX"));
        storeFiveMeasurements(other);
        other.dm->SetCurrentDeviceType(100);
        ASSERT_TRUE(other.dm->writeExchangeFile(exchange));
    }
    ReadoutPage p;
    const auto device = p.slowInfraredReadOut(dir.path());

    p.f.ui.openName = exchange;
    bool cleared = false;
    const bool imported = p.f.dm->ImportMeas(QStringLiteral("Datenaustauschdatei einlesen"), [&] {
        // The work area goes before anything is imported; the read-out has ended with it.
        EXPECT_EQ(p.f.sql(QStringLiteral("SELECT count(*) FROM Meas")), QStringLiteral("0"));
        p.page.reset();
        EXPECT_FALSE(p.adapter->claimed());
        cleared = true;
    });
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(imported);
    EXPECT_EQ(p.f.sql(QStringLiteral("SELECT count(*) FROM Meas")), QStringLiteral("5"));
    // The file's device row is the one already registered, and the names of the menu's results are here from
    // the read-out: left out and counted, so that no result has two names.
    EXPECT_EQ(p.f.ui.messages, QStringList{"Import erfolgreich abgeschlossen!\r\n4 Zeilen der Datei gehören zu keiner "
                                           "neuen Messung oder sind schon vorhanden; sie wurden nicht übernommen."});
    EXPECT_EQ(p.f.sql(QStringLiteral("SELECT count(*) FROM (SELECT Menu_ID, CAST(Result_ID AS INTEGER) FROM "
                                     "Meas_Result GROUP BY 1, 2 HAVING count(*) > 1)")),
              QStringLiteral("0"));
    // A cancelled choice of file leaves the work area alone.
    p.f.ui.openName.clear();
    EXPECT_FALSE(p.f.dm->ImportMeas(QStringLiteral("Datenaustauschdatei einlesen"), [&] { ADD_FAILURE(); }));
}

// The column of a grid that shows a field of its data set (the stored list's query names its fields only
// in its record); -1 when none does.
static int gridColumn(const DataGrid* grid, const QString& field) {
    const QAbstractItemModel* source = grid->sourceModel();
    int sourceColumn = -1;
    if (const auto* query = qobject_cast<const QSqlQueryModel*>(source))
        sourceColumn = query->record().indexOf(field);
    else
        for (int c = 0; c < source->columnCount(); ++c)
            if (source->headerData(c, Qt::Horizontal, GridRoles::FieldName).toString() == field)
                sourceColumn = c;
    if (sourceColumn < 0 || source->rowCount() == 0)
        return -1;
    return grid->columnsProxy()->mapFromSource(source->index(0, sourceColumn)).column();
}

// The cells of a grid's column, by the field it shows, sorted.
static QStringList columnTexts(const DataGrid* grid, const QString& field) {
    const QAbstractItemModel* m = grid->model();
    const int c = gridColumn(grid, field);
    QStringList texts;
    for (int r = 0; c >= 0 && r < m->rowCount(); ++r)
        texts << m->index(r, c).data().toString();
    texts.sort();
    return texts;
}

TEST(DvxAnalysis, StoredAndReadListsShowDatesAndTimesInTheShownLanguage) {
    // Date pieces as the database keeps them ("2023-11-14") put in the language's order.
    const struct {
        QLocale locale;
        const char* date; // %1 year, %2 month, %3 day
    } languages[] = {{QLocale(QLocale::German, QLocale::Germany), "%3.%2.%1"},
                     {QLocale(QLocale::English, QLocale::UnitedKingdom), "%3/%2/%1"}};
    for (const auto& language : languages) {
        QLocale::setDefault(language.locale);
        DvxFixture f;
        linkemu::Bus bus;
        storeFiveMeasurements(f);
        QStringList dates, times;
        QSqlQuery q(f.dm->connection());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Start_Date, Start_Time FROM Meas")));
        while (q.next()) {
            const QStringList ymd = q.value(0).toString().split(u'-');
            ASSERT_EQ(ymd.size(), 3) << q.value(0).toString().toStdString();
            dates << QString::fromLatin1(language.date).arg(ymd[0], ymd[1], ymd[2]);
            times << q.value(1).toString().left(8);
        }
        dates.sort();
        times.sort();
        ASSERT_EQ(dates.size(), 5);
        f.dm->SetCurrentDeviceType(100);
        TFrm_BasePageControl page(*f.dm);
        auto* frame = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(columnTexts(frame->SMDBGrid1, QStringLiteral("Start_Date")), dates);
        EXPECT_EQ(columnTexts(frame->SMDBGrid1, QStringLiteral("Start_Time")), times);
        // The same files read again: the read list writes them alike.
        QTemporaryDir dir;
        const DvxReadoutArea::Device device{f.deviceId(), QStringLiteral("Quenda3"), 100};
        for (const QByteArray& file : dvxtest::readoutFiles(dir.path()))
            frame->Area.ImportMeasFile(f.dm->MEAS_Import, file, device, true, *f.dm);
        EXPECT_EQ(columnTexts(frame->SMDBGrid3, QStringLiteral("Start_date")), dates);
        EXPECT_EQ(columnTexts(frame->SMDBGrid3, QStringLiteral("Start_time")), times);
    }
    QLocale::setDefault(QLocale(QLocale::German));
}

// The title of the column of a grid that shows the field.
static QString columnTitle(const DataGrid* grid, const QString& field) {
    const int c = gridColumn(grid, field);
    return c < 0 ? QStringLiteral("<no column %1>").arg(field)
                 : grid->model()->headerData(c, Qt::Horizontal).toString();
}

TEST(DvxAnalysis, ColumnTitlesFollowAChangeOfLanguageAtOnce) {
    DvxFixture f;
    storeFiveMeasurements(f);
    f.dm->SetCurrentDeviceType(100);
    TFrm_BasePageControl page(*f.dm);
    auto* frame = qobject_cast<TFrm_DVXAnalysis*>(page.activeFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(columnTitle(frame->SMDBGrid1, QStringLiteral("Start_Date")), QStringLiteral("Startdatum"));
    // What the language menu does: the captions' language, then the change told to every window.
    FieldCaptions::setLanguage(QStringLiteral("en"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(frame, &change);
    EXPECT_EQ(columnTitle(frame->SMDBGrid1, QStringLiteral("Start_Date")), QStringLiteral("Start date"));
    FieldCaptions::setLanguage(QStringLiteral("de"));
    QApplication::sendEvent(frame, &change);
    EXPECT_EQ(columnTitle(frame->SMDBGrid1, QStringLiteral("Start_Date")), QStringLiteral("Startdatum"));
}

TEST(DvxAnalysis, ColumnTitlesAreStoredAndLoadedFromAFile) {
    ReadoutPage p;
    TfrmDVXGridLabeling dialog(*p.f.dm);
    dialog.Zusatz = QStringLiteral("MeasTemp");
    dialog.setLabelingDataSet(p.frame->Meas);
    dialog.FormShow();
    EXPECT_EQ(dialog.Device, QStringLiteral("100"));
    ASSERT_EQ(dialog.ValueListEditor1->rowCount(), p.frame->Meas.fieldCount());
    EXPECT_EQ(dialog.ValueListEditor1->item(3, 0)->text(), QStringLiteral("DeviceMenu"));
    dialog.ValueListEditor1->item(3, 1)->setText(QStringLiteral("Messprogramm"));
    // Cancel keeps the shipped titles; OK stores every line.
    const QString shipped =
        p.f.sql(QStringLiteral("SELECT hex(Data) FROM Design WHERE Name = '100MeasTemp_FIELDS'"));
    dialog.BitBtn1->click();
    EXPECT_EQ(p.f.sql(QStringLiteral("SELECT hex(Data) FROM Design WHERE Name = '100MeasTemp_FIELDS'")),
              shipped);
    dialog.BitBtn2->click();
    EXPECT_EQ(p.f.sql(QStringLiteral("SELECT count(*), length(ID), instr(CAST(Data AS TEXT), "
                                     "'DeviceMenu=Messprogramm') > 0 FROM Design WHERE Name = "
                                     "'100MeasTemp_FIELDS'")),
              QStringLiteral("1|38|1"));
    p.f.dm->ApplyDisplaylabels(p.frame->Meas, QStringLiteral("MeasTemp"));
    EXPECT_EQ(p.frame->Meas.field(3).displayName(), QStringLiteral("Messprogramm"));

    // The load button shows only for a click with Shift held.
    dialog.ValueListEditor1Click(Qt::ShiftModifier);
    EXPECT_TRUE(dialog.Bt_LoadFromFile->isVisibleTo(&dialog));
    dialog.ValueListEditor1Click(Qt::NoModifier);
    EXPECT_FALSE(dialog.Bt_LoadFromFile->isVisibleTo(&dialog));
    // A title file: stored whole in the row it names; the list takes its titles, and keeps the current title
    // of a field the file leaves empty or does not name.
    QTemporaryDir dir;
    const QString cdt = dir.filePath(QStringLiteral("100.CDT"));
    QFile file(cdt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBFSerial=Seriennummer\r\nName=\r\nCity=Ort\n");
    file.close();
    p.f.ui.openName = cdt;
    dialog.Bt_LoadFromFileClick();
    EXPECT_EQ(p.f.sql(QStringLiteral("SELECT hex(Data), length(ID) FROM Design WHERE Name = '100_FIELDS'")),
              QString::fromLatin1(
                  QByteArray("\xEF\xBB\xBFSerial=Seriennummer\r\nName=\r\nCity=Ort\r\n").toHex().toUpper()) +
                  QStringLiteral("|38"));
    const QList<FieldCaptions::Entry> entries = dialog.listEntries();
    const auto title = [&](const QString& field) {
        for (const auto& [f, caption] : entries)
            if (f == field)
                return caption;
        return QStringLiteral("?");
    };
    EXPECT_EQ(title(QStringLiteral("Serial")), QStringLiteral("Seriennummer"));
    EXPECT_EQ(title(QStringLiteral("City")), QStringLiteral("Ort"));
    EXPECT_EQ(title(QStringLiteral("Name")),
              p.frame->Meas.field(p.frame->Meas.fieldIndex(u"Name")).displayName());
    EXPECT_EQ(title(QStringLiteral("DeviceMenu")), QStringLiteral("Messprogramm"));
}

// The device list's cells as they are painted: the progress bar is drawn in the status column only; the
// device type (100) is drawn as its number, not as a full bar.
TEST(DvxAnalysis, DeviceListDrawsTheProgressBarOnlyInTheStatusColumn) {
    ReadoutPage p;
    p.f.dm->AddDevice(QStringLiteral("Keller"), QStringLiteral("100/00077"), QStringLiteral("001A7D000077"),
                      100);
    p.popup(QStringLiteral("Messdaten lesen BT"));
    ASSERT_EQ(p.frame->Devices.recordCount(), 2);
    // The read-out's progress for the second device, written as the read-out writes it.
    p.frame->Devices.moveTo(1);
    p.frame->Devices.edit();
    p.frame->Devices.setValue(u"Status", 40);
    p.frame->Devices.post();
    DataGrid* grid = p.frame->SMDBGrid4;
    grid->selectionModel()->clear();
    QApplication::processEvents();
    const auto column = [&](const QString& field) {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal, GridRoles::FieldName).toString() == field)
                return c;
        return -1;
    };
    // The highlight colour of the window's state (an offscreen window may not be the active one).
    const QSet<QRgb> bar = {grid->palette().color(QPalette::Active, QPalette::Highlight).rgb(),
                            grid->palette().color(QPalette::Inactive, QPalette::Highlight).rgb()};
    // The share of a cell's width, along its middle line, that shows the bar's colour, as the grid paints
    // the cell scrolled into view.
    const auto barShare = [&](int row, const QString& field) {
        const int c = column(field);
        EXPECT_GE(c, 0) << field.toStdString();
        grid->scrollTo(grid->model()->index(row, c));
        QApplication::processEvents();
        const QImage cells = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int x0 = grid->columnViewportPosition(c), w = grid->columnWidth(c);
        const int y = grid->rowViewportPosition(row) + grid->rowHeight(row) / 2;
        EXPECT_TRUE(cells.rect().contains(QRect(x0, y, w, 1))) << field.toStdString();
        int painted = 0;
        for (int x = std::max(0, x0); x < std::min(cells.width(), x0 + w); ++x)
            painted += bar.contains(cells.pixel(x, y)) ? 1 : 0;
        return double(painted) / std::max(1, w);
    };
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(barShare(row, QStringLiteral("Device_Typ")), 0.0);
        EXPECT_EQ(grid->model()->index(row, column(QStringLiteral("Device_Typ"))).data().toString(),
                  QStringLiteral("100"));
    }
    // 40 %: about two fifths of the cell (less the bold value drawn over it).
    EXPECT_GT(barShare(1, QStringLiteral("Status")), 0.25);
    EXPECT_LT(barShare(1, QStringLiteral("Status")), 0.45);
    EXPECT_EQ(barShare(0, QStringLiteral("Status")), 0.0);
}

// Back from a measurement's details to the overview, then forward: the same measurement's details again.
TEST(DvxAnalysis, BackThenForwardShowsTheSameDetailsAgain) {
    ReadoutPage p;
    storeFiveMeasurements(p.f);
    p.f.dm->RefreshMeasList();
    const QString id = p.f.sql(QStringLiteral("SELECT ID FROM Meas ORDER BY Start_time LIMIT 1 OFFSET 3"));
    ASSERT_TRUE(p.frame->selectMeas(id));
    p.frame->measDblClick();
    QApplication::processEvents();
    auto* details = qobject_cast<TFrm_DVXAnalysisDetails*>(p.page->activeFrame());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->meas().id, id);
    EXPECT_EQ(details->backImage(), 0);

    details->backButton()->click();
    QApplication::processEvents();
    auto* overview = qobject_cast<TFrm_DVXAnalysis*>(p.page->activeFrame());
    ASSERT_NE(overview, nullptr);
    // The overview has the measurement current, and forward shows there is a step.
    EXPECT_EQ(overview->currentMeasId(), id);
    EXPECT_EQ(overview->forwardImage(), 2);
    EXPECT_EQ(overview->naviTexts().size(), 1);

    overview->forwardButton()->click();
    QApplication::processEvents();
    details = qobject_cast<TFrm_DVXAnalysisDetails*>(p.page->activeFrame());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->meas().id, id);
    EXPECT_EQ(details->forwardImage(), 3);
}

// An infrared read-out right after an infrared connect: the read-out takes the device over without a word
// about a lost connection, and ends with its one closing message.
TEST(DvxAnalysis, ReadOutRightAfterAConnectSaysOnlyWhatHappened) {
    QLocale::setDefault(QLocale(QLocale::German));
    ReadoutPage p;
    QTemporaryDir dir;
    ReadoutDevice device(77);
    ASSERT_EQ(device.sim.control("file /dev_mode 01"), "ok");
    device.store(ReadoutDevice::numbered(dvxtest::readoutFiles(dir.path(), 77, 0, 2), 0));
    p.adapter->carry(linkemu::Ir, device.fd);
    // The page fetches the parametrisation file from a service that refuses it.
    tlstest::TlsServer web{true};
    ASSERT_TRUE(web.ok());
    web.answer(QStringLiteral("GET /dvx/1.0/paramfiles/"), 503, "Wartungsarbeiten");
    p.page = std::make_unique<TFrm_BasePageControl>(
        *p.f.dm, nullptr, TVKX_RestSettings{web.origin() + QStringLiteral("/dvx/1.0"), web.authority()});
    p.page->resize(1100, 700);
    p.page->show();
    p.frame = qobject_cast<TFrm_DVXAnalysis*>(p.page->activeFrame());
    ASSERT_NE(p.frame, nullptr);
    p.popup(QStringLiteral("Verbinden IR"));
    waitFor([&] { return p.page->buConnect->ConnectedState() == buCoIRConnect; });
    ASSERT_EQ(p.page->buConnect->ConnectedState(), buCoIRConnect);
    waitFor([&] { return !p.f.ui.messages.isEmpty(); });
    EXPECT_EQ(p.f.ui.messages,
              QStringList{"Die Parametrierdatei konnte nicht geladen werden: Wartungsarbeiten"});
    p.f.ui.messages.clear();

    p.popup(QStringLiteral("Messdaten lesen IR"));
    EXPECT_EQ(p.finish(), Finished + QStringLiteral("Es wurden 2 neue Messungen ausgelesen."));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_EQ(p.f.ui.messages,
              QStringList{Finished + QStringLiteral("Es wurden 2 neue Messungen ausgelesen.")});
    EXPECT_EQ(p.frame->Meas.recordCount(), 2);
}

// "Verbindung trennen" during an infrared read-out ends it; its message says so and how many files were
// left on the device. The disconnect is not reported as a lost connection.
TEST(DvxAnalysis, DisconnectDuringAReadOutEndsItAndSaysWhatWasLeft) {
    QLocale::setDefault(QLocale(QLocale::German));
    ReadoutPage p;
    QTemporaryDir dir;
    const auto device = p.slowInfraredReadOut(dir.path());
    QList<int> bar;
    QObject::connect(p.frame->pbIRRead, &QProgressBar::valueChanged, [&](int v) { bar << v; });
    p.popup(QStringLiteral("Verbindung trennen"));
    const QString ended = QStringLiteral("Das Auslesen wurde durch das Trennen der Verbindung beendet. ");
    waitFor([&] { return !p.f.ui.messages.isEmpty() && p.f.ui.messages.last().startsWith(ended); });
    ASSERT_FALSE(p.f.ui.messages.isEmpty());
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    ASSERT_EQ(p.f.ui.messages.size(), 1) << p.f.ui.messages.join(u'|').toStdString();
    const QRegularExpression said(
        QRegularExpression::escape(ended) +
        QStringLiteral("Es wurden (\\d) neue Messungen ausgelesen\\. (\\d) Datei(?:en)? "
                       "wurden? nicht ausgelesen\\."));
    const QRegularExpressionMatch m = said.match(p.f.ui.messages[0]);
    ASSERT_TRUE(m.hasMatch()) << p.f.ui.messages[0].toStdString();
    const int read = m.captured(1).toInt(), left = m.captured(2).toInt();
    EXPECT_GE(read, 1);
    EXPECT_GE(left, 1);
    EXPECT_EQ(read + left, 5);
    EXPECT_EQ(p.frame->Meas.recordCount(), read);
    // The bar never claimed the whole read-out.
    EXPECT_FALSE(bar.contains(100));
    EXPECT_FALSE(p.f.dm->VKX_Link->Connected());
    EXPECT_EQ(p.page->buConnect->ConnectedState(), buCoNotConnected);
    EXPECT_TRUE(p.frame->buStartBT->isEnabled());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
