// Instrument files through the main window and memory-stick files through the device frame: files written by
// python3 from the simulated devices' memories, read by the families' read-out windows without a port, and
// saved with an address into the program's own database (checked with the sqlite3 tool).
#include "MainWindowTestSupport.h"

#include "FamilyReadouts.h"
#include "IniFile.h"
#include "InstrumentFileFixtures.h"
#include "MemTable.h"
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "TFrame_all.h"
#include "TfrmKLV_ZimbaAuslesen.h"
#include "Tfrm_Tollex_Auslesen.h"
#include "Tfrm_Vortan_Auslesen.h"

#include "families.h"
#include "klv_memories.h"
#include "r593_devices.h"
#include "stack_memories.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QMimeData>
#include <QToolButton>

#include <sys/stat.h>

using G = TVkxDeviceType_general;

// Every slot works on a fresh Program and closes or saves the windows it opens, so no read-out
// window is left for the next slot.
class InstrumentFilesTest : public QObject {
    Q_OBJECT

    struct Program {
        // p is built from root.path(), which works only because root is declared before p and is
        // therefore constructed first.
        Program() : p(root.path()) {
            registerFamilyReadouts(p.readouts, &readoutUi);
            // A port that does not exist: a window that tried to open it would report an error.
            IniFile ini(p.dm->IniDateiFileName);
            // Every family's port setting points to a path with no device behind it, so the
            // read-out windows can only read from files; opening the port would surface as an
            // error the tests check is absent.
            for (const char* section : {"TOLLEX", "PELKIN", "QUENDA", "MIRVA", "KLV"})
                ini.writeString(QLatin1String(section), QStringLiteral("Port"),
                                QStringLiteral("/dev/mx9-no-such-port"));
            // This is the only address inserted, so pickFirstAddress always chooses it and every
            // saved row is expected with the name Muster.
            QSqlQuery(p.dm->UniConnection1())
                .exec(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')"));
            readoutUi.dialogAction = readouttest::pickFirstAddress;
            // Cleared last, so the checks only count messages raised after the setup.
            p.ui.messages.clear();
        }
        QString path(const QString& name) const { return root.filePath(name); }
        // Sends a drag-enter event and then a drop event straight to the main window, carrying the
        // files as local-file URLs; the window is shown first so it can take the events.
        void drop(const QStringList& files) {
            QList<QUrl> urls;
            for (const QString& f : files)
                urls << QUrl::fromLocalFile(f);
            QMimeData mime;
            mime.setUrls(urls);
            // As the desktop drops: the window is entered, then the files are dropped.
            p.window->show();
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(p.window.get(), &enter);
            QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(p.window.get(), &event);
        }
        // Saves every row with the address and closes the window.
        void saveAndClose(TReadoutWindow* w) {
            // A failing QVERIFY here returns only from this helper, not from the calling test
            // slot.
            QVERIFY(w);
            w->CheckBox1->setChecked(true);
            // setChecked emits no clicked signal, so the click handler is called directly before
            // the save button's handler.
            w->CheckBox1Click();
            w->BitBtn1Click();
            // The QPointer turns null only once the window object is destroyed, so the wait proves
            // closing deletes the window rather than just hiding it.
            QPointer<TReadoutWindow> gone = w;
            w->close();
            QTRY_VERIFY(gone.isNull());
        }
        // Runs the statement through the sqlite3 tool on the database file, so the checks see what
        // was written to disk; multiple rows come back joined by newlines with fields split by
        // "|".
        QString sql(const QString& statement) const {
            return uitest::sqlite3(p.dm->DatabaseFileName, statement);
        }
        // Counts the rows held by the read-out's in-memory table, that is what a read-out window
        // has listed before anything is saved.
        int rows() const { return p.dm->Readout.Messungen.recordCount(); }

        QTemporaryDir root;
        readouttest::FakeReadoutUi readoutUi;
        ProgramUnderTest p;
    };

    // arg(serial, version) fills %1 and %2 in order, so the serial lands in "serialnumber" and the
    // version in "softwareversion"; the date is fixed.
    static QString header(const QString& serial, const QString& version) {
        return QStringLiteral(R"({"pointermeasuring": 0, "softwareversion": "%2", "date": "12.12.2026", )"
                              R"("serialnumber": "%1", "pointerheader": 0, "version": "1.0"})")
            .arg(serial, version);
    }

    // An instrument file of memory images.
    static void kavtFile(const QString& path, const QString& serial, const QString& version,
                         const std::string& eeprom, const std::string& ram, const char* container = "gzip") {
        // The memory images are written next to the target path and handed to makeFile by path;
        // makeFile returns an empty string on success and otherwise the error text that QVERIFY2
        // prints.
        QVERIFY(instrumenttest::writeBytes(path + ".eeprom", eeprom));
        QVERIFY(instrumenttest::writeBytes(path + ".ram", ram));
        const QString made = instrumenttest::makeFile(path, {{"kind", "kavt"},
                                                             {"container", container},
                                                             {"header", header(serial, version)},
                                                             {"eeprom", path + ".eeprom"},
                                                             {"ram", path + ".ram"}});
        QVERIFY2(made.isEmpty(), qPrintable(made));
    }

    static legacy_sim::InstrumentImages tollexImages() {
        legacy_sim::LegacyDevice d;
        legacy_sim::loadTollexDevice(d, legacy_sim::Family::TollexGT);
        // Builds the EEPROM and RAM images of a simulated device of the GT family, reused for
        // every Tollex instrument file in these tests.
        return legacy_sim::instrumentImages(d, legacy_sim::kR593Top, legacy_sim::kTollexNameBase, 55);
    }

    // A memory-stick file: the device's header, samples and results in the file's blocks.
    static void vkxFile(const QString& path, QJsonObject recipe, const std::string& header,
                        const std::string& data, const std::string& results) {
        // Creates the folder chain first, so paths such as sub/deeper/M3.VKX can be written.
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(instrumenttest::writeBytes(path + ".h", header) &&
                instrumenttest::writeBytes(path + ".d", data) &&
                instrumenttest::writeBytes(path + ".r", results));
        // The block paths are set after the caller's recipe, so they replace any keys of the same
        // name in it.
        recipe[QStringLiteral("kind")] = QStringLiteral("vkx");
        recipe[QStringLiteral("device_header")] = path + ".h";
        recipe[QStringLiteral("data")] = path + ".d";
        recipe[QStringLiteral("result_bytes")] = path + ".r";
        const QString made = instrumenttest::makeFile(path, recipe);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        // The part files are removed once the file is made, so the folder later scanned holds only
        // the made files.
        for (const char* part : {".h", ".d", ".r"})
            QFile::remove(path + part);
    }

private slots:
    // The Tollex file uses a lower-case name and a gzip container, and the Pelkin file an
    // upper-case name and a zip container, so both containers and both spellings of the extension
    // are read.
    void droppedFilesOfTwoFamiliesAreReadWithoutPortAndSavedWithTheAddress() {
        Program t;
        const legacy_sim::InstrumentImages tollex = tollexImages();
        kavtFile(t.path("tollex.kavt"), "22GT0001", "60030101", tollex.eeprom, tollex.ram);
        legacy_sim::LegacyDevice pelkin;
        const legacy_sim::R593Personality pp = legacy_sim::r593Personality(legacy_sim::R593Family::Pelkin);
        legacy_sim::loadR593(pelkin, pp);
        kavtFile(t.path("PELKIN.KAVT"), "25000001", "25010100", legacy_sim::r593EepromImage(pelkin),
                 legacy_sim::r593RamImage(pelkin, pp.top), "zip");

        t.drop({t.path("tollex.kavt")});
        // frm_Tollex_Auslesen points to the window the drop opened; the QPointer is kept so
        // saveAndClose can wait for it to go away.
        QPointer<Tfrm_Tollex_Auslesen> tw = frm_Tollex_Auslesen;
        QVERIFY(tw && tw->isVisible());
        QCOMPARE(tw->origin(), TReadoutWindow::Origin::Files);
        QCOMPARE(t.readoutUi.errors, QStringList());
        QCOMPARE(t.p.ui.messages, QStringList());
        QCOMPARE(t.rows(), 4);
        // The main window records that the data came from an instrument file while the read-out
        // window is open; saving and closing clears the flag again.
        QVERIFY(t.p.window->DatenVomHandy_KAVT);
        QCOMPARE(t.p.window->HandyFile.KAVT_Seriennummer, QStringLiteral("22GT0001"));
        QCOMPARE(t.p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtTOLLEX);
        t.saveAndClose(tw);
        QVERIFY(!t.p.window->DatenVomHandy_KAVT);

        t.drop({t.path("PELKIN.KAVT")});
        QPointer<Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen> pw = frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen;
        QVERIFY(pw && pw->isVisible());
        QCOMPARE(pw->kind(), R593Kind::Pelkin);
        QCOMPARE(t.readoutUi.errors, QStringList());
        // The Pelkin read replaces the four Tollex rows, so only its own two rows are listed.
        QCOMPARE(t.rows(), 2);
        QCOMPARE(t.p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtPELKIN);
        // The sample addresses are offsets into the RAM image.
        QVERIFY(t.p.dm->Readout.Messungen.value(u"StartAdrMessdaten").toLongLong() < 0x40000);
        t.saveAndClose(pw);

        QCOMPARE(t.readoutUi.errors, QStringList());
        // Both families' rows are stored with the chosen address; GROUP BY with ORDER BY Type
        // gives one line per family, Pelkin before Tollex.
        QCOMPARE(t.sql("SELECT Type, Name, COUNT(*) FROM Data GROUP BY Type, Name ORDER BY Type"),
                 QStringLiteral("Pelkin|Muster|2\nTollex|Muster|4"));
        QCOMPARE(t.sql("SELECT DISTINCT SerialNo FROM Data WHERE Type = 'Pelkin'"),
                 QStringLiteral("25000001"));
    }

    // A KLV file goes to the KLV/Zimba window with the device type its serial number and version name.
    void klvFileIsReadByTheKlvWindow() {
        Program t;
        const legacy_sim::KlvDevice klv = legacy_sim::klvDevice(3);
        legacy_sim::LegacyDevice d;
        legacy_sim::placeKlvDevice(d, klv);
        // The EEPROM image is given a fixed size, and the RAM image the size named by kKlvTop.
        std::string eeprom(0x10000, '\0'), ram(legacy_sim::kKlvTop, '\0');
        // The EEPROM bytes are read through the simulated device with 255 as the first argument.
        for (std::uint32_t a = 0; a < eeprom.size(); ++a)
            eeprom[a] = static_cast<char>(d.eeprom(255, static_cast<std::uint16_t>(a)));
        // Each RAM byte's address is split into a bank (a >> 16) and a 16-bit offset; for example,
        // address 0x12345 is read as bank 1, offset 0x2345.
        for (std::uint32_t a = 0; a < ram.size(); ++a)
            ram[a] =
                static_cast<char>(d.ram(static_cast<std::uint8_t>(a >> 16), static_cast<std::uint16_t>(a)));
        kavtFile(t.path("klv.kavt"), QString::fromStdString(klv.serial), QString::fromStdString(klv.version),
                 eeprom, ram);
        t.drop({t.path("klv.kavt")});
        QPointer<TfrmKLV_ZimbaAuslesen> w = frmKLV_ZimbaAuslesen;
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->origin(), TReadoutWindow::Origin::Files);
        // The window takes its device type from the file's header, since no device is ever asked.
        QVERIFY(w->IR_Geraete_Typ == (TIrPort::TVkx_DeviceType{1, 3}));
        QCOMPARE(t.readoutUi.errors, QStringList());
        QCOMPARE(t.rows(), 3);
        QCOMPARE(t.p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtKLV);
        t.saveAndClose(w);
        // A single group means all three saved rows share the type, serial number and address.
        QCOMPARE(t.sql("SELECT Type, SerialNo, Name, COUNT(*) FROM Data GROUP BY Type"),
                 QStringLiteral("KLV|KL000001|Muster|3"));
    }

    void dropsOtherThanOneInstrumentFileAreIgnored() {
        Program t;
        const legacy_sim::InstrumentImages tollex = tollexImages();
        kavtFile(t.path("a.kavt"), "22GT0001", "60030101", tollex.eeprom, tollex.ram);
        kavtFile(t.path("b.kavt"), "22GT0001", "60030101", tollex.eeprom, tollex.ram);
        // a.txt has the same bytes as a.kavt, so only its extension differs.
        QFile::copy(t.path("a.kavt"), t.path("a.txt"));
        // A drop of two files and a drop of a file without the .kavt extension must both be
        // ignored silently: no window, no message and no change to the instrument-file flag.
        t.drop({t.path("a.kavt"), t.path("b.kavt")});
        t.drop({t.path("a.txt")});
        QVERIFY(!frm_Tollex_Auslesen);
        QCOMPARE(t.p.ui.messages, QStringList());
        QVERIFY(!t.p.window->DatenVomHandy_KAVT);
    }

    void filesNoWindowReadsGiveTheirMessage() {
        Program t;
        const legacy_sim::InstrumentImages tollex = tollexImages();
        // The serial number holds markup, and the expected message below carries it unchanged.
        kavtFile(t.path("other.kavt"), "2305<b>1</b>", "23010100", tollex.eeprom, tollex.ram);
        kavtFile(t.path("good.kavt"), "22GT0001", "60030101", tollex.eeprom, tollex.ram);
        QFile broken(t.path("broken.kavt"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not an instrument file") > 0);
        broken.close();

        t.drop({t.path("other.kavt")});
        // An unsupported serial/version pair opens no window and leaves the current device type
        // unknown.
        QCOMPARE(t.p.ui.messages.value(0),
                 QStringLiteral("Gerät/Dateityp wird nicht unterstützt.\r\nSerien-Nr.:  "
                                "2305<b>1</b>     SWV:  23010100"));
        QVERIFY(!t.p.window->DatenVomHandy_KAVT);
        QCOMPARE(t.p.dm->Geraet->AktGeraeteTyp->DeviceType(), G::dtUnknown);

        // A good file is read and its window closed first, so there is a last-read file whose
        // serial number must survive the broken drop.
        t.drop({t.path("good.kavt")});
        QVERIFY(frm_Tollex_Auslesen);
        frm_Tollex_Auslesen->close();
        QTRY_VERIFY(!frm_Tollex_Auslesen);
        // A file that cannot be read leaves the last one read as it was.
        t.drop({t.path("broken.kavt")});
        // Index 1, because the message from other.kavt is still at index 0: the list has not been
        // cleared since.
        QCOMPARE(t.p.ui.messages.value(1), QStringLiteral("EVKXInstrument : UNKNOWN ERROR IN KAVT"));
        QCOMPARE(t.p.window->HandyFile.KAVT_Seriennummer, QStringLiteral("22GT0001"));
        QVERIFY(!frm_Tollex_Auslesen);
        // A named pipe and a link to a device are no files: refused at once, without waiting or reading.
        QVERIFY(::mkfifo(QFile::encodeName(t.path("pipe.kavt")).constData(), 0600) == 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), t.path("zero.kavt")));
        for (const char* name : {"pipe.kavt", "zero.kavt"}) {
            // Cleared on each pass, so each drop must give exactly the one error message.
            t.p.ui.messages.clear();
            t.drop({t.path(QString::fromLatin1(name))});
            QCOMPARE(t.p.ui.messages, QStringList{QStringLiteral("EVKXInstrument : UNKNOWN ERROR IN KAVT")});
        }
        QCOMPARE(t.p.window->HandyFile.KAVT_Seriennummer, QStringLiteral("22GT0001"));
    }

    void menuReadsTheChosenFileAndAnUnsupportedTollexEditionStaysUnread() {
        Program t;
        const legacy_sim::InstrumentImages tollex = tollexImages();
        kavtFile(t.path("be.kavt"), "22000001", "60060101", tollex.eeprom, tollex.ram);
        // The fake UI's queued file list is the answer its open-file dialog gives; each request is
        // recorded as "title||filter".
        t.p.ui.files = {t.path("be.kavt")};
        t.p.window->Handydateieinlesen1->trigger();
        QCOMPARE(t.p.ui.fileRequests.value(0), QStringLiteral("Handydatei einlesen||HandyFile (*.kavt)"));
        QVERIFY(frm_Tollex_Auslesen && frm_Tollex_Auslesen->isVisible());
        // This serial/version pair opens the Tollex window, but it only shows the message and
        // lists no rows.
        QCOMPARE(t.p.ui.messages, QStringList{QStringLiteral("Dieses Gerät wird noch nicht unterstützt!")});
        QCOMPARE(t.rows(), 0);
        // The window reads files only: its settings do not start a device read.
        QCOMPARE(frm_Tollex_Auslesen->origin(), TReadoutWindow::Origin::Files);
        frm_Tollex_Auslesen->close();
        QTRY_VERIFY(!frm_Tollex_Auslesen);
        QVERIFY(!t.p.window->DatenVomHandy_KAVT);
        // Cancelled: nothing happens.
        t.p.window->Handydateieinlesen1->trigger();
        QCOMPARE(t.p.ui.messages.size(), 1);
    }

    void tollexStickFilesOfTheGtEditionsAreReadFromEverySubfolder() {
        Program t;
        legacy_sim::LegacyDevice d;
        legacy_sim::loadTollexDevice(d, legacy_sim::Family::TollexGT);
        const QString stick = t.path("stick");
        // Each file is built from the device's parts for index k, with the serial number and file
        // revision given; every file has the same version.
        const auto file = [&](const QString& name, int k, const char* serial, int revision) {
            const legacy_sim::UsbFileParts parts = legacy_sim::usbFileParts(d, legacy_sim::kR593Top, k);
            vkxFile(stick + name,
                    {{"revision", revision},
                     {"serial", serial},
                     {"version", "60030101"},
                     {"barcode", QString::fromLatin1(parts.barcode.c_str())},
                     {"menu", "  Hausanschluss"}},
                    parts.header, parts.samples, parts.results);
        };
        // Files sit in the stick folder itself and one and two subfolders down, with both
        // spellings of the extension; the 23050001 file in the top folder gives no listed row, so
        // only two rows are read.
        file("/sub/m1.vkx", 1, "22GE0001", 4);
        file("/M2.VKX", 2, "23050001", 1);
        file("/sub/deeper/M3.VKX", 3, "22GT0001", 1);

        t.p.click(G::dtTOLLEX);
        auto* frame = qobject_cast<TFrame_all*>(t.p.window->currentFrame());
        QVERIFY(frame && !frame->SpeedButton1->isHidden());
        // The queued folder is the fake folder dialog's answer; the request text is checked by its
        // title prefix.
        t.p.ui.folders = {stick};
        frame->SpeedButton1->click();
        QVERIFY(t.p.ui.folderRequests.value(0).startsWith(QStringLiteral("Nurevan GT Files|")));
        QPointer<Tfrm_Tollex_Auslesen> w = frm_Tollex_Auslesen;
        QVERIFY(w && w->isVisible());
        // The frame keeps the read-out window it opened.
        QCOMPARE(frame->readoutWindow(), w.data());
        QCOMPARE(t.readoutUi.errors, QStringList());
        QCOMPARE(t.readoutUi.messages, QStringList());
        QCOMPARE(t.rows(), 2);
        t.saveAndClose(w);
        // Revision 4 names its menu point itself.
        QCOMPARE(t.sql("SELECT SerialNo, Name, COALESCE(MenuName, '') FROM Data ORDER BY SerialNo"),
                 QStringLiteral("22GE0001|Muster|Hausanschluss\n22GT0001|Muster|"));
        // After saving, the frame's own list shows the two stored rows.
        QCOMPARE(frame->DBGrid1->model()->rowCount(), 2);

        // A damaged file ends the run with its path; it gives no rows.
        const QString damaged = t.path("stick2/BAD.VKX");
        QDir().mkpath(t.path("stick2"));
        // A file the reader rejects with the info-block size message; the message ends with the
        // file's full path.
        QVERIFY(instrumenttest::makeFile(damaged, {{"kind", "vkx"}, {"l1", 5}}).isEmpty());
        t.p.ui.folders = {t.path("stick2")};
        frame->SpeedButton1->click();
        QCOMPARE(t.p.ui.messages.value(0), QStringLiteral("Infoblock hat eine ungültige Größe!") + damaged);
        // The failed run leaves no rows from the earlier read, and the window stays open until
        // closed here.
        QCOMPARE(t.rows(), 0);
        QVERIFY(frm_Tollex_Auslesen);
        frm_Tollex_Auslesen->close();
        QTRY_VERIFY(!frm_Tollex_Auslesen);
    }

    void klvStickFilesAreReadThroughTheLoggerWindow() {
        Program t;
        legacy_sim::R593Record r;
        r.mask = 0x01;
        r.samples = {5, 6, 7};
        r.results = {1, 2, 3};
        // One record with three samples and three results is made into the blocks of a stick file;
        // both files get the same blocks and differ in serial number.
        const legacy_sim::R593UsbFile f = legacy_sim::r593UsbFile(r, 0x40000);
        const QString stick = t.path("stick");
        for (const char* serial : {"QJR00001", "DIZ00001"})
            vkxFile(stick + "/" + serial + ".VKX",
                    {{"revision", 3},
                     {"serial", serial},
                     {"version", QString::fromStdString(f.version)},
                     {"writer", "qp7100"},
                     {"barcode", "1234AB"},
                     {"tester", "Inspector"}},
                    f.header, f.samples, f.results);
        t.p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(t.p.window->currentFrame());
        QVERIFY(frame && !frame->SpeedButton1->isHidden());
        t.p.ui.folders = {stick};
        frame->SpeedButton1->click();
        // From the KLV frame the scan opens the shared R593-family window in its KLV kind; the
        // folder dialog's title starts with "QP7100 Files".
        QVERIFY(t.p.ui.folderRequests.value(0).startsWith(QStringLiteral("QP7100 Files|")));
        QPointer<Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen> w = frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen;
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->kind(), R593Kind::KLV);
        QCOMPARE(t.readoutUi.errors, QStringList());
        // Only the QJR00001 file gives a row; the file revision is stored as "FILE_REV=3" and the
        // third result keeps its value 3.
        QCOMPARE(t.rows(), 1);
        const MemTable& m = t.p.dm->Readout.Messungen;
        QCOMPARE(m.value(u"SerialNo").toString(), QStringLiteral("QJR00001"));
        QCOMPARE(m.value(u"MessInfo").toString(), QStringLiteral("FILE_REV=3"));
        QCOMPARE(m.value(u"Barcode1").toString(), QStringLiteral("1234AB"));
        QCOMPARE(m.value(u"Result3").toDouble(), 3.0);
        t.saveAndClose(w);
        // The single saved row carries the KLV type, the read serial number and the chosen
        // address.
        QCOMPARE(t.sql("SELECT Type, SerialNo, Name FROM Data"), QStringLiteral("KLV|QJR00001|Muster"));
    }
};

QTEST_MAIN(InstrumentFilesTest)
#include "qt_instrument_files.moc"
