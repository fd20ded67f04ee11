// The Sorik read-out window end to end: the simulated device on a pseudo-terminal, a real database (SQLite
// file or the MariaDB test server), the offscreen platform.
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "Tfrm_Sorik_Auslesen.h"
#include "TfrmAuswahlPanel.h"

#include "device_commands.h"
#include "families.h"
#include "pty_device.h"

#include <DataGrid.h>
#include <MemTable.h>
#include <TFrame_Adressen.h>

#include "tests/ProviderFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <GridLayout.h>
#include <GridSetupDialog.h>

namespace {

[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

class SorikWindowTest : public dbtest::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Sorik;
        state = legacy_sim::installCommands(device);
        legacy_sim::loadFamily(device, legacy_sim::Family::Sorik); // measurements 1 to 3, programs 17 to 19
        pty = std::make_unique<legacy_sim::PtyDevice>(device, 115200);
        readouttest::writePortSection(dm->IniDateiFileName, QStringLiteral("SORIK"), *pty);
        sql(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')"));
        // Measurement 2 is already stored.
        sql(QStringLiteral("INSERT INTO Data (SerialNo, StartTimeMeas, StartDateMeas, Type) VALUES "
                           "('20S001', '08:20:00', '2019-05-14', 'Sorik')"));
        // The address is picked and the picker closed with OK, which writes pending address edits.
        ui.dialogAction = readouttest::pickFirstAddress;
    }
    void TearDown() override {
        delete window.data();
        pty.reset();
        ProviderFixture::TearDown();
    }

    Tfrm_Sorik_Auslesen& open() {
        window = static_cast<Tfrm_Sorik_Auslesen*>(createSorikReadoutWindow(*dm, nullptr, &ui));
        return *window;
    }
    Tfrm_Sorik_Auslesen& read() {
        Tfrm_Sorik_Auslesen& w = open();
        w.readButtonClick();
        return w;
    }
    MemTable& messungen() { return dm->Readout.Messungen; }
    // Measurement numbers of Data, ascending, with Type and the address name.
    QStringList dataRows() {
        QStringList rows;
        QSqlQuery q = sql(QStringLiteral("SELECT SerNoMeas, Type, Name, MeasuredData0 IS NOT NULL FROM Data "
                                         "ORDER BY SerNoMeas"));
        while (q.next())
            rows << QStringList{q.value(0).isNull() ? QString() : q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}
                        .join(QLatin1Char('|'));
        return rows;
    }
    int rowOf(int serNoMeas) {
        for (int r = 0; r < messungen().recordCount(); ++r)
            if (messungen().valueAt(r, messungen().fieldIndex(u"SerNoMeas")).toInt() == serNoMeas)
                return r;
        return -1;
    }
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The chain start holds no header; measurement 9 lies 5000 bytes further on, where the rescue finds it.
    void loseFirstHeader() {
        pty->withDevice([&](legacy_sim::LegacyDevice& d) {
            d.fillRam(0, 0x2000, std::string(0x200, '\0'));
            legacy_sim::SorikMeasurement m;
            m.number = "9";
            m.time = "10:00:00";
            legacy_sim::placeSorikChain(d, 0, 0x2000 + 5000, {m});
            return 0;
        });
    }

    // The device stops answering RAM reads after `answered` of them.
    void silenceRamReadsAfter(int answered) { readouttest::silenceRamReadsAfter(*pty, answered); }

    legacy_sim::LegacyDevice device;
    std::shared_ptr<legacy_sim::CommandState> state;
    std::unique_ptr<legacy_sim::PtyDevice> pty;
    readouttest::FakeReadoutUi ui;
    QPointer<Tfrm_Sorik_Auslesen> window;
};

// Cases whose outcome does not depend on the database: they run on SQLite only.
class SorikWindowWithoutDatabaseTest : public SorikWindowTest {};

TEST_P(SorikWindowTest, ReadColoursAndSaveAllWithOneDuplicateRefused) {
    Tfrm_Sorik_Auslesen& w = read();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    ASSERT_EQ(messungen().recordCount(), 3);
    EXPECT_FALSE(pty->withDevice([&](auto&) { return state->clock; }).empty()); // clock set after the read

    // Colours: the stored measurement lime, new ones white, a highlighted cell blue.
    EXPECT_EQ(w.DBGrid1GetCellParams(rowOf(2), false).rgb() & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(w.DBGrid1GetCellParams(rowOf(1), false).rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(w.DBGrid1GetCellParams(rowOf(1), true).rgb() & 0xFFFFFF, 0x0000FFu);
    // The grid shows them: every cell of a row, whatever the column set-up.
    const QAbstractItemModel* view = w.DBGrid1->model();
    ASSERT_GT(view->columnCount(), 1);
    for (int c : {0, view->columnCount() - 1}) {
        EXPECT_EQ(view->index(rowOf(2), c).data(Qt::BackgroundRole).value<QColor>().rgb() & 0xFFFFFF,
                  0x00FF00u);
        EXPECT_EQ(view->index(rowOf(1), c).data(Qt::BackgroundRole).value<QColor>().rgb() & 0xFFFFFF,
                  0xFFFFFFu);
    }

    w.CheckBox1->setChecked(true);
    w.CheckBox1Click();
    ui.answers = {false}; // do not store measurement 2 again
    w.BitBtn1Click();
    ASSERT_EQ(ui.errors, QStringList());
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions[0].startsWith(QStringLiteral("Messung bereits vorhanden. Erneut speichern?\rNr.: 2,08:20:00,")))
        << ui.questions[0].toStdString();
    EXPECT_EQ(messungen().recordCount(), 0);
    EXPECT_EQ(dataRows(), (QStringList{QStringLiteral("|Sorik||0"), QStringLiteral("1|Sorik|Muster|1"),
                                      QStringLiteral("3|Sorik|Muster|1")}));
    if (!isMySql()) {
        EXPECT_EQ(dbtest::sqlite3(dm->DatabaseFileName,
                                  QStringLiteral("SELECT SerNoMeas, StartTimeMeas, StartDateMeas, City, "
                                                 "ResultName2, Result1, Result2 FROM Data WHERE SerNoMeas IS NOT "
                                                 "NULL ORDER BY SerNoMeas")),
                  QStringLiteral("1|08:15:00|2019-05-14|Bonn|10 ppm nach x Sek.|20.0|5.0\n"
                                 "3|08:25:00|2019-05-14|Bonn|85 Vol.% nach x Sek.|90.0|3.0"));
    }
}

TEST_P(SorikWindowTest, MarkedRowsSaveStoresExactlyTheMarkedRows) {
    Tfrm_Sorik_Auslesen& w = read();
    ASSERT_EQ(messungen().recordCount(), 3);
    w.CheckBox2->setChecked(true);
    w.CheckBox2Click();
    auto* selection = w.DBGrid1->selectionModel();
    for (int serNo : {1, 3})
        selection->select(w.DBGrid1->model()->index(rowOf(serNo), 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.BitBtn1Click();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.questions, QStringList());
    EXPECT_EQ(dataRows(), (QStringList{QStringLiteral("|Sorik||0"), QStringLiteral("1|Sorik|Muster|1"),
                                      QStringLiteral("3|Sorik|Muster|1")}));
    ASSERT_EQ(messungen().recordCount(), 1);
    EXPECT_EQ(rowOf(2), 0);
}

TEST_P(SorikWindowTest, CancelledPickerStoresNothingAndCurrentRowSaveStoresOne) {
    Tfrm_Sorik_Auslesen& w = read();
    auto accept = ui.dialogAction;
    ui.dialogAction = [](QDialog&) { return int(QDialog::Rejected); };
    w.BitBtn1Click();
    EXPECT_EQ(messungen().recordCount(), 3);
    EXPECT_EQ(dataRows().size(), 1);

    ui.dialogAction = accept;
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(rowOf(3), 0));
    w.BitBtn1Click();
    EXPECT_EQ(dataRows(), (QStringList{QStringLiteral("|Sorik||0"), QStringLiteral("3|Sorik|Muster|1")}));
    EXPECT_EQ(messungen().recordCount(), 2);
}

TEST_P(SorikWindowTest, SilentDeviceEndsTheReadWithTheTransferErrorAtNineThousandSixHundred) {
    silenceRamReadsAfter(3); // the first measurement's header and samples arrive
    Tfrm_Sorik_Auslesen& w = read();
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith(QStringLiteral("EUebertragungsfehler: "))) << ui.errors[0].toStdString();
    EXPECT_FALSE(ui.messages.contains(QStringLiteral("Auslesen beendet!")));
    EXPECT_EQ(w.IrPort1.Baudrate(), "9600");
    EXPECT_FALSE(pty->withDevice([&](auto&) { return state->dataMode; }));
    EXPECT_TRUE(w.Panel1->isEnabled());
    EXPECT_TRUE(w.DBGrid1->isEnabled());
    EXPECT_EQ(messungen().recordCount(), 1); // the row read before the silence stays
}

TEST_P(SorikWindowTest, CloseOffersTheClearWithUnsavedRowsNamedAndClearsOnlyAfterTwoYes) {
    read().BitBtn2Click();
    ASSERT_EQ(ui.questions.size(), 1); // the first "No" ends it
    EXPECT_TRUE(ui.questions[0].startsWith(QStringLiteral("Alle Messungen im Gerät jetzt löschen?")));
    EXPECT_TRUE(ui.questions[0].contains(QStringLiteral("3"))) << ui.questions[0].toStdString();
    flushDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(pty->withDevice([&](auto&) { return state->memoryClears; }), 0);

    ui.questions.clear();
    ui.answers = {true, true};
    read().BitBtn2Click();
    EXPECT_EQ(ui.questions.size(), 2);
    EXPECT_EQ(ui.questions.value(1), QStringLiteral("Alle Messungen werden unwiderruflich gelöscht!"));
    EXPECT_EQ(pty->withDevice([&](auto&) { return state->memoryClears; }), 1);
}

TEST_P(SorikWindowTest, AnotherDeviceIsRefusedAndNotOfferedForClearing) {
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        legacy_sim::loadFamily(d, legacy_sim::Family::Quenda1);
        return 0;
    });
    Tfrm_Sorik_Auslesen& w = read();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Gerät ist kein Lentaro Sorik!")});
    EXPECT_EQ(messungen().recordCount(), 0);
    EXPECT_FALSE(w.DEL_A_R);
    w.BitBtn2Click();
    EXPECT_EQ(ui.questions, QStringList());
}

TEST_P(SorikWindowWithoutDatabaseTest, RescueFindsTheHeaderAndReadsFromThere) {
    loseFirstHeader();
    Tfrm_Sorik_Auslesen& w = open();
    w.Image1DblClick();
    EXPECT_TRUE(w.Button2->isVisibleTo(&w));
    w.Edit1->setText(QStringLiteral("abc"));
    w.Button2Click();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(w.RamOffset, 5000);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("5000"));
    ASSERT_EQ(messungen().recordCount(), 1);
    EXPECT_EQ(rowOf(9), 0);
}

TEST_P(SorikWindowWithoutDatabaseTest, CloseDuringTheRescueStartsNoReadAfterIt) {
    loseFirstHeader();
    Tfrm_Sorik_Auslesen& w = open();
    w.Image1DblClick();
    // "Schließen" pressed while the search waits for the device.
    QTimer::singleShot(0, &w, [&] { w.BitBtn2Click(); });
    w.Button2Click();
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList()); // no read on the closed port, so no transfer error either
    EXPECT_EQ(messungen().recordCount(), 0);
    flushDeletes();
    EXPECT_TRUE(window.isNull());
}

TEST_P(SorikWindowTest, ClicksDuringTheReadStartNothingTwiceAndCloseWaitsForTheEnd) {
    Tfrm_Sorik_Auslesen& w = open();
    int secondReads = 0;
    bool toldFinishing = false;
    // Fired from the event loop the transport keeps running while it waits for the device.
    QTimer::singleShot(0, &w, [&] {
        EXPECT_TRUE(w.busy());
        w.readButtonClick();
        ++secondReads;
        w.BitBtn2Click();
        toldFinishing =
            w.LabelStatus->isVisibleTo(&w) && w.LabelStatus->text().contains(QStringLiteral("beendet"));
    });
    ui.answers = {true}; // close although the rows read are not stored
    w.readButtonClick();
    EXPECT_EQ(secondReads, 1);
    EXPECT_TRUE(toldFinishing);
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    // After the read the unsaved rows are named, not measurement 2 that an earlier run stored; then the usual
    // clear question (answered No).
    ASSERT_EQ(ui.questions.size(), 2);
    EXPECT_TRUE(ui.questions[0].startsWith(QStringLiteral("Achtung: 2 ausgelesene Messung(en)")))
        << ui.questions[0].toStdString();
    EXPECT_TRUE(ui.questions[0].contains(QStringLiteral("Nr. 1, 3\n"))) << ui.questions[0].toStdString();
    EXPECT_TRUE(ui.questions[1].startsWith(QStringLiteral("Alle Messungen im Gerät jetzt löschen?")));
    flushDeletes();
    EXPECT_TRUE(window.isNull()); // closed once the read had ended
    EXPECT_EQ(pty->withDevice([&](auto&) { return state->memoryClears; }), 0);
}

TEST_P(SorikWindowTest, CloseDuringTheReadKeepsTheWindowWhenTheUserWantsToStoreTheRows) {
    Tfrm_Sorik_Auslesen& w = open();
    QTimer::singleShot(0, &w, [&] { w.close(); });
    w.readButtonClick(); // the question after the read is answered No
    flushDeletes();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_FALSE(w.LabelStatus->isVisibleTo(&w));
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 3);
    EXPECT_TRUE(w.BitBtn1->isEnabled());
}

// A failed or refused identification leaves the list empty, even when an earlier window left rows behind,
// and nothing can be saved or cleared.
TEST_P(SorikWindowWithoutDatabaseTest, FailedIdentificationShowsAnEmptyList) {
    struct Case {
        const char* name;
        std::function<void(legacy_sim::LegacyDevice&)> breakDevice;
        QString message;
    };
    const Case cases[] = {
        {"silent device",
         [](legacy_sim::LegacyDevice& d) {
             for (int attempt = 0; attempt < readouttest::kAttempts; ++attempt)
                 d.queueFault({legacy_sim::Fault::Silence});
         },
         QStringLiteral("IR-Kommunikationsfehler!\nSchnittstelle: ") + QString::fromStdString(pty->slavePath())},
        {"another family",
         [](legacy_sim::LegacyDevice& d) { legacy_sim::loadFamily(d, legacy_sim::Family::Quenda1); },
         QStringLiteral("Gerät ist kein Lentaro Sorik!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pty->withDevice([](legacy_sim::LegacyDevice& d) {
            legacy_sim::loadFamily(d, legacy_sim::Family::Sorik);
            return 0;
        });
        read().close(); // rows of an earlier read, not stored
        flushDeletes();
        ASSERT_EQ(messungen().recordCount(), 3);
        ui.messages.clear();
        ui.questions.clear();
        pty->withDevice([&](legacy_sim::LegacyDevice& d) {
            c.breakDevice(d);
            return 0;
        });
        Tfrm_Sorik_Auslesen& w = read();
        EXPECT_EQ(ui.messages, QStringList{c.message});
        ASSERT_FALSE(window.isNull()); // open, so that the port can be set
        EXPECT_EQ(w.DBGrid1->model()->rowCount(), 0);
        EXPECT_FALSE(w.BitBtn1->isEnabled());
        w.BitBtn1Click();
        EXPECT_EQ(ui.dialogs, 0);
        w.BitBtn2Click();
        EXPECT_EQ(ui.questions, QStringList());
        flushDeletes();
    }
}

// The read ends early: the device still holds measurements, so clearing is not offered; the user is told.
TEST_P(SorikWindowWithoutDatabaseTest, IncompleteReadOffersNoClear) {
    silenceRamReadsAfter(3);
    Tfrm_Sorik_Auslesen& w = read();
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_EQ(w.readState(), TReadoutWindow::ReadState::Incomplete);
    ui.answers = {true, true};
    w.BitBtn2Click();
    EXPECT_EQ(ui.questions, QStringList());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("nicht alle Messungen")))
        << ui.messages[0].toStdString();
    EXPECT_EQ(pty->withDevice([&](auto&) { return state->memoryClears; }), 0);
}

// After a transfer error the window stays open; its settings button configures the port anew and reads.
TEST_P(SorikWindowWithoutDatabaseTest, SettingsButtonReconfiguresThePortAndReads) {
    const QString good = QString::fromStdString(pty->slavePath());
    const QString wrong = QDir::temp().filePath(QStringLiteral("mx9-no-such-port"));
    IniFile(dm->IniDateiFileName).writeString(QStringLiteral("SORIK"), QStringLiteral("Port"), wrong);
    QStringList log;
    static QStringList* sink = nullptr;
    sink = &log;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { *sink << m; });
    Tfrm_Sorik_Auslesen& w = read();
    qInstallMessageHandler(previous);
    // The message names the port, as the log does.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("IR-Kommunikationsfehler!\nSchnittstelle: ") + wrong});
    EXPECT_TRUE(log.filter(QStringLiteral("IR-Kommunikationsfehler!")).join(QString()).contains(wrong))
        << log.join(u'\n').toStdString();
    ASSERT_FALSE(window.isNull());

    ui.messages.clear();
    ui.errors.clear();
    QString dialogClass;
    ui.dialogAction = [&](QDialog& d) {
        dialogClass = QString::fromLatin1(d.metaObject()->className());
        // The user sets the simulator's port (a pseudo-terminal is in no port list: written as the README
        // says).
        IniFile(dm->IniDateiFileName).writeString(QStringLiteral("SORIK"), QStringLiteral("Port"), good);
        return int(QDialog::Accepted);
    };
    w.BtnSettings->click();
    EXPECT_EQ(dialogClass, QStringLiteral("Tfrm_Settings"));
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 3);
    EXPECT_TRUE(w.DEL_A_R);
}

// In English mode the window, its messages, its questions and the column set-up are English; Qt's own
// buttons follow the language.
TEST_P(SorikWindowWithoutDatabaseTest, EnglishModeIsEnglishThroughout) {
    dm->SetProgrammlanguage(3);
    Tfrm_Sorik_Auslesen& w = read();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Read out device"));
    EXPECT_EQ(w.BitBtn1->text(), QStringLiteral("Save"));
    EXPECT_EQ(w.BitBtn2->text(), QStringLiteral("&Close"));
    EXPECT_EQ(w.CheckBox1->text(), QStringLiteral("same address for all records"));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Readout finished!")});
    EXPECT_EQ(dataRows().size(), 1);
    w.BitBtn2Click();
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(
        ui.questions[0].startsWith(QStringLiteral("Delete all measurements in the device now?\nAttention: 2 "
                                                  "measurements read have not been saved yet: No. 1, 3")))
        << ui.questions[0].toStdString();
    // The transport's own messages, as it hands them to the window's host: known lines translated, the rest kept.
    w.Host.showWarning("Pc Time out.\r\nnicht alle Zeichen angekommen\r\n");
    w.Host.showMessage("PORT ERROR :/dev/ttyS1");
    EXPECT_EQ(ui.messages.mid(1), (QStringList{QStringLiteral("PC time out.\r\nnot all characters arrived\r\n"),
                                               QStringLiteral("PORT ERROR :/dev/ttyS1")}));
    const TVKXSetDBGridDialog setup;
    EXPECT_EQ(setup.CaptionSWidth, QStringLiteral("Width:"));
    EXPECT_EQ(setup.CaptionSBtnCancel, QStringLiteral("&Cancel"));
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));

    dm->SetProgrammlanguage(1);
    QMessageBox german(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(german.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
    EXPECT_EQ(german.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
}

TEST_P(SorikWindowWithoutDatabaseTest, GridLayoutDropsColumnsOfMissingFields) {
    QDir().mkpath(dm->IniGridPfad);
    GridColumn serial;
    serial.fieldName = QStringLiteral("SerialNo");
    GridColumn gone;
    gone.fieldName = QStringLiteral("NoSuchField");
    ASSERT_TRUE(GridLayoutFile::save(dm->IniGridPfad + QStringLiteral("/Sorik_AL.grid"), {serial, gone}));
    Tfrm_Sorik_Auslesen& w = open();
    ASSERT_EQ(w.DBGrid1->columns().size(), 1);
    EXPECT_EQ(w.DBGrid1->columns()[0].fieldName, QStringLiteral("SerialNo"));
}

INSTANTIATE_TEST_SUITE_P(Providers, SorikWindowTest,
                         ::testing::Values(SchemaSql::ProviderSQLite, SchemaSql::ProviderMySQL),
                         dbtest::providerName);
INSTANTIATE_TEST_SUITE_P(Providers, SorikWindowWithoutDatabaseTest, ::testing::Values(SchemaSql::ProviderSQLite),
                         dbtest::providerName);

} // namespace
