// The address import of files that other programs make, through the program's window: sound files of each
// kind import with their umlauts; files shaped to crash, stall or bloat the format libraries end with a
// message naming the file, nothing imported, the window answering and the program's own memory small; Cancel
// in the progress dialog takes nothing.

#include "MainWindowTestSupport.h"

#include "AddressImportDialog.h"
#include "TFrmDVX_Datenmodul.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtEndian>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MX9_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MX9_TEST_SANITIZED 1
#endif
#endif
#ifdef MX9_TEST_SANITIZED
// The sanitizer runtime's count of the heap bytes in use (declared here: not every compiler ships its
// header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

#ifdef MX9_TEST_SANITIZED
// Under a sanitizer the resident memory is mostly the sanitizer's own (shadow memory, the quarantine of freed
// blocks), far above what the program holds: there the heap bytes the program holds stand for its memory,
// sampled by the window's timer (Heartbeat) and at each check.
size_t& heapPeak() {
    static size_t peak = 0;
    return peak;
}
void sampleHeap() {
    heapPeak() = std::max(heapPeak(), __sanitizer_get_current_allocated_bytes());
}
#else
void sampleHeap() {}
#endif

// The peak memory of this process (not of the processes it starts), in MiB: its peak resident memory, or in a
// sanitized build the peak of its heap as sampled.
long ownPeakMiB() {
#ifdef MX9_TEST_SANITIZED
    sampleHeap();
    return long(heapPeak() >> 20);
#endif
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

bool python(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(MX9_PYTHON3), args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A source of the kind made by the tests' maker of address files.
QString made(const QString& dir, const QString& kind, const QString& suffix) {
    const QString file = dir + QStringLiteral("/adressen.") + suffix;
    return python({MX9_DATABASE_SOURCE_DIR "/tests/make_address_sources.py", kind, file}) ? file : QString();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray lotusRecord(quint16 opcode, const QByteArray& data) {
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(opcode, out.data());
    qToLittleEndian(quint16(data.size()), out.data() + 2);
    return out + data;
}

// A Lotus 1-2-3 sheet full of integer cells: every column of every row, 2 million cells in 23 MB.
QByteArray lotusNumbers() {
    QByteArray bof(2, Qt::Uninitialized);
    qToLittleEndian(quint16(0x0406), bof.data());
    QByteArray out = lotusRecord(0x0000, bof);
    out.reserve(24 << 20);
    QByteArray cell(7, Qt::Uninitialized);
    cell[0] = char(0x71);
    for (quint16 row = 0; row < 8192; ++row)
        for (quint16 column = 0; column < 256; ++column) {
            qToLittleEndian(column, cell.data() + 1);
            qToLittleEndian(row, cell.data() + 3);
            qToLittleEndian(quint16(row + column), cell.data() + 5);
            out += lotusRecord(0x000D, cell);
        }
    return out + lotusRecord(0x0001, {});
}

struct Program {
    QTemporaryDir dir;
    std::unique_ptr<TFrmDVX_Datenmodul> dvx;
    std::unique_ptr<ProgramUnderTest> p;

    Program() {
        p = std::make_unique<ProgramUnderTest>(dir.path());
        dvx = std::make_unique<TFrmDVX_Datenmodul>();
        p->window->setDvxDataModule(dvx.get());
        dvx->SetDatabaseFile(TFrmDVX_Datenmodul::DvxDatabasePathFor(p->dm->DatabaseFileName));
        dvx->OpenDBConnection();
        p->ui.messages.clear();
    }
    TfrmMain& w() const { return *p->window; }
    FakeWindowUi& ui() const { return p->ui; }
    QString addresses() const {
        return uitest::sqlite3(p->dm->DatabaseFileName, "SELECT Name, City FROM Addresses ORDER BY ID");
    }
};

QComboBox* field(AddressImportDialog& d, int row) {
    return qobject_cast<QComboBox*>(d.columns->cellWidget(row, 2));
}

// Counts the ticks of a timer of the window and the longest time between two of them.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            sampleHeap();
            if (m_ticks > 0)
                m_longestGap = std::max(m_longestGap, m_since.restart());
            else
                m_since.start();
            ++m_ticks;
        });
        m_timer.start();
    }
    int ticks() const { return m_ticks; }
    qint64 longestGap() const { return m_longestGap; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    int m_ticks = 0;
    qint64 m_longestGap = 0;
};

} // namespace

class AddressSourcesTest : public QObject {
    Q_OBJECT
private slots:
    void soundSourcesImportThroughTheWindow();
    void exactValuesImportThroughTheWindow();
    void word97TableChosenAndImported();
    void hostileSourcesEndWithTheirMessage();
    void cancelInTheProgressDialogImportsNothing();
    void legacyTablesImportWithTheirMemosAndDamagedOnesImportNothing();
    void dbaseTablesImportInTheirOwnCodePage();
};

// Each kind read apart by the reader program: the columns shown, the first values with their umlauts, the
// rows imported.
void AddressSourcesTest::soundSourcesImportThroughTheWindow() {
    for (const char* kind : {"mdb", "wk1", "xls", "sav", "xlsx"}) {
        Program prog;
        const QString file = made(prog.dir.path(), kind, kind);
        QVERIFY2(!file.isEmpty(), kind);
        prog.ui().files = {file};
        const uitest::OnModal<AddressImportDialog> dialog([&](AddressImportDialog& d) {
            d.chooseFileButton->click();
            QVERIFY2(d.columns->rowCount() >= 2, kind);
            QCOMPARE(d.columns->item(1, 0)->text(), QStringLiteral("Ort"));
            QCOMPARE(d.columns->item(0, 1)->text(), QStringLiteral("Müller"));
            QCOMPARE(d.columns->item(1, 1)->text(), QStringLiteral("Bad Weiß"));
            for (int r = 2; r < d.columns->rowCount(); ++r)
                field(d, r)->setCurrentIndex(0);
            QCOMPARE(field(d, 0)->currentText(), QStringLiteral("Name"));
            QCOMPARE(field(d, 1)->currentText(), QStringLiteral("Ort"));
            d.runButton->click();
        });
        prog.w().Adressimport1->trigger();
        QVERIFY2(dialog.ran(), kind);
        // The columns left without a field are said with the import.
        QCOMPARE(
            prog.ui().messages,
            QStringList({"2 Adresse(n) eingelesen.\r\nNicht eingelesen, da keinem Feld zugeordnet: Spalte 3 "
                         "\"Besuch\", Spalte 4 \"Saldo\", Spalte 5 \"Aktiv\", Spalte 6 \"Nr\""}));
        QCOMPARE(prog.addresses(), QStringLiteral("Müller|Bad Weiß\nMeier \"GmbH\"|Köln"));
    }
}

// A workbook of python's xlwt with texts over several records (emoji cut inside a surrogate pair), spaces at
// either end of a text and a text of one space, and numbers of 16 digits: the window shows the first values
// as the file holds them, and the import takes every text whole.
void AddressSourcesTest::exactValuesImportThroughTheWindow() {
    Program prog;
    const QString file = made(prog.dir.path(), QStringLiteral("xls_exact"), QStringLiteral("xls"));
    QVERIFY(!file.isEmpty());
    prog.ui().files = {file};
    const uitest::OnModal<AddressImportDialog> dialog([&](AddressImportDialog& d) {
        d.chooseFileButton->click();
        QCOMPARE(d.columns->rowCount(), 4);
        QCOMPARE(d.columns->item(1, 1)->text(), QStringLiteral(" vorn"));
        QCOMPARE(d.columns->item(2, 1)->text(), QStringLiteral("hinten "));
        QCOMPARE(d.columns->item(3, 1)->text(), QStringLiteral("0,3333333333333333"));
        const QStringList fields{"Name", "Vorname", "Bemerkung"};
        for (int r = 0; r < 3; ++r) {
            const int i = field(d, r)->findText(fields[r]);
            QVERIFY2(i >= 0, qPrintable(fields[r]));
            field(d, r)->setCurrentIndex(i);
        }
        field(d, 3)->setCurrentIndex(0);
        d.runButton->click();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(dialog.ran());
    QCOMPARE(prog.ui().messages.value(0).section(u'\r', 0, 0), QStringLiteral("6 Adresse(n) eingelesen."));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QStringList want{"Drittel|[ vorn]|[hinten ]",
                           "Zehntel|[  beide  ]|[ ]",
                           "Ganz|[a]|[" + QString(16000, u'x') + "]",
                           "Riesig|[b]|[" + QString(32000, u'y') + "]",
                           "Winzig|[c]|[" + smile.repeated(8000) + "]",
                           "Emoji|[d]|[x" + smile.repeated(16000) + "]"};
    QCOMPARE(
        uitest::sqlite3(prog.p->dm->DatabaseFileName,
                        "SELECT Name, '[' || FirstName || ']', '[' || Memo || ']' FROM Addresses ORDER BY ID")
            .split(u'\n'),
        want);
}

// A Word 97 document that LibreOffice made: its two tables offered, the second's columns shown when it is
// chosen, the first imported with its umlauts.
void AddressSourcesTest::word97TableChosenAndImported() {
    Program prog;
    prog.ui().files = {MX9_DATABASE_SOURCE_DIR "/../fileformats/tests/data/word_tables.doc"};
    const uitest::OnModal<AddressImportDialog> dialog([&](AddressImportDialog& d) {
        d.chooseFileButton->click();
        QVERIFY(d.tableBox->isEnabled());
        QCOMPARE(d.tableBox->count(), 2);
        QCOMPARE(d.tableBox->currentText(), QStringLiteral("1"));
        d.tableBox->setFocus();
        QTest::keyClick(d.tableBox, Qt::Key_Down);
        QCOMPARE(d.tableBox->currentText(), QStringLiteral("2"));
        QCOMPARE(d.columns->rowCount(), 3);
        QCOMPARE(d.columns->item(1, 0)->text(), QStringLiteral("Bemerkung"));
        QCOMPARE(d.columns->item(1, 1)->text(), QStringLiteral("Grüße aus Łódź, 5 €"));
        QTest::keyClick(d.tableBox, Qt::Key_Up);
        QCOMPARE(d.columns->rowCount(), 4);
        QCOMPARE(d.columns->item(0, 1)->text(), QStringLiteral("Müller"));
        QCOMPARE(d.columns->item(2, 1)->text(), QStringLiteral("Bad Weiß"));
        for (int r : {1, 3})
            field(d, r)->setCurrentIndex(0);
        QCOMPARE(field(d, 0)->currentText(), QStringLiteral("Name"));
        QCOMPARE(field(d, 2)->currentText(), QStringLiteral("Ort"));
        d.runButton->click();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(dialog.ran());
    QCOMPARE(prog.ui().messages,
             QStringList({"4 Adresse(n) eingelesen.\r\nNicht eingelesen, da keinem Feld zugeordnet: "
                          "Spalte 2 \"Straße\", Spalte 4 \"Telefon\""}));
    QCOMPARE(prog.addresses(), QStringLiteral("Müller|Bad Weiß\nÖztürk & Söhne|Köln\nGemeinsame Anschrift "
                                              "Übersee|Bremen\nÄrger\nzweite Zeile|"));
}

// Files that took the program down, froze it or filled its memory when the format libraries ran inside it: an
// Excel 97 file whose ten sheets each claim 65 536 × 256 cells, a Lotus sheet of two million number cells
// that the library keeps at hundreds of bytes each, an Access database whose catalog points to its page usage
// map by a row the page does not hold, a Word 97 document on which libwv crashes; files whose cells would
// fill the program: a Word table with one cell of 50 MB, a workbook whose one shared string of 200 000
// characters fills 1 200 cells, an Excel 97 sheet of one 16 400-character string in 66 000 cells (60 a row,
// each row within its bound, the sheet's texts not); an Access database whose table list cannot be read; and
// files that kept the reader busy until its time ran out or crashed it: a Lotus sheet of 25 formulas of 2 030
// bytes (52 KB), an Access table whose long text has a part naming itself as the next (14 KB), an SPSS file
// of 400 000 variables (16 MB). Showing the columns ends with a message naming the file and saying why;
// nothing is imported, the window answers all the while and the program's own memory stays small.
void AddressSourcesTest::hostileSourcesEndWithTheirMessage() {
    struct Case {
        const char* name;
        std::function<QString(const QString& dir)> make;
        const char* why = ""; // what the message says
    };
    const Case cases[] = {
        {"docx_50MB_cell",
         [](const QString& dir) {
             const QString file = dir + "/riesenzelle.docx";
             return python({"-c",
                            "import sys, docx\n"
                            "d = docx.Document()\n"
                            "t = d.add_table(rows=2, cols=2)\n"
                            "t.cell(0, 0).text = 'Name'\n"
                            "t.cell(0, 1).text = 'Ort'\n"
                            "t.cell(1, 0).text = 'x' * 50000000\n"
                            "t.cell(1, 1).text = 'K\u00f6ln'\n"
                            "d.save(sys.argv[1])\n",
                            file})
                        ? file
                        : QString();
         },
         "Zeile 2, Spalte 1 ist länger als 65535 Byte; so viel fasst kein Adressfeld."},
        {"xlsx_shared_string_1200_cells",
         [](const QString& dir) {
             // Written part by part: python's workbook writer keeps such a string inline.
             const QString file = dir + "/geteilt.xlsx";
             return python({"-c",
                            "import sys, zipfile\n"
                            "def col(n):\n"
                            "    s = ''\n"
                            "    n += 1\n"
                            "    while n:\n"
                            "        n, r = divmod(n - 1, 26)\n"
                            "        s = chr(65 + r) + s\n"
                            "    return s\n"
                            "cells = lambda r: ''.join('<c r=\"%s%d\" t=\"s\"><v>0</v></c>' % (col(c), r)"
                            " for c in range(600))\n"
                            "rows = ''.join('<row r=\"%d\">%s</row>' % (r, cells(r)) for r in (1, 2))\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                            "    z.writestr('xl/workbook.xml', '<workbook xmlns:r=\"r\"><sheets>"
                            "<sheet name=\"A\" r:id=\"rId1\"/></sheets></workbook>')\n"
                            "    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship "
                            "Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>')\n"
                            "    z.writestr('xl/sharedStrings.xml', '<sst><si><t>' + 'y' * 200000 + "
                            "'</t></si></sst>')\n"
                            "    z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData>' + rows + "
                            "'</sheetData></worksheet>')\n",
                            file})
                        ? file
                        : QString();
         },
         "Zeile 1, Spalte 1 ist länger als 65535 Byte; so viel fasst kein Adressfeld."},
        {"xls_long_string_66000_cells",
         [](const QString& dir) {
             const QString file = dir + "/lang.xls";
             return python({"-c",
                            "import sys, xlwt\n"
                            "book = xlwt.Workbook()\n"
                            "sheet = book.add_sheet('A')\n"
                            "s = 'z' * 16400\n"
                            "for r in range(1100):\n"
                            "    for c in range(60):\n"
                            "        sheet.write(r, c, s)\n"
                            "book.save(sys.argv[1])\n",
                            file})
                        ? file
                        : QString();
         },
         "macht aus seinen Texten mehr als 67 Millionen Zeichen (ein langer Text, den viele Zellen nennen)."},
        {"mdb_no_table_list",
         [](const QString& dir) {
             const QString file = dir + "/kaputt.mdb";
             return writeFile(file, QByteArray(4096, 'x')) ? file : QString();
         }},
        {"xls_claimed_cells",
         [](const QString& dir) {
             const QString file = dir + "/claims.xls";
             // Ten sheets of one cell each, then every sheet's dimensions record (0x0200, 14 bytes) made to
             // claim all rows and columns of the format.
             const bool ok = python({"-c",
                                     "import struct, sys, xlwt\n"
                                     "book = xlwt.Workbook()\n"
                                     "for i in range(10):\n"
                                     "    book.add_sheet('S%d' % i).write(0, 0, 'x')\n"
                                     "book.save(sys.argv[1])\n"
                                     "data = bytearray(open(sys.argv[1], 'rb').read())\n"
                                     "at = data.find(b'\\x00\\x02\\x0e\\x00')\n"
                                     "found = 0\n"
                                     "while at >= 0:\n"
                                     "    data[at + 4:at + 18] = struct.pack('<IIHHH', 0, 65536, 0, 256, 0)\n"
                                     "    found += 1\n"
                                     "    at = data.find(b'\\x00\\x02\\x0e\\x00', at + 18)\n"
                                     "assert found == 10, found\n"
                                     "open(sys.argv[1], 'wb').write(data)\n",
                                     file});
             return ok ? file : QString();
         }},
        {"wk1_numbers",
         [](const QString& dir) {
             const QString file = dir + "/zahlen.wk1";
             return writeFile(file, lotusNumbers()) ? file : QString();
         }},
        {"mdb_usage_map_row",
         [](const QString& dir) {
             const QString file = made(dir, "mdb", "mdb");
             QFile f(file);
             if (file.isEmpty() || !f.open(QIODevice::ReadWrite))
                 return QString();
             // The catalog's table definition (page 2) names the row of its usage map at byte 35.
             f.seek(2 * 2048 + 35);
             f.write(QByteArray(1, char(0x80)));
             return file;
         }},
        {"wk1_formulas", [](const QString& dir) { return made(dir, "wk1_formulas", "wk1"); },
         "enthält zu viele oder zu lange Formeln, um in vertretbarer Zeit gelesen zu werden."},
        {"mdb_memo_loop", [](const QString& dir) { return made(dir, "mdb_memo_loop", "mdb"); },
         "ist beschädigt: Der lange Text (Memo) in Datensatz 1, Spalte „Notiz“ verweist ins Leere oder im "
         "Kreis."},
        {"sav_wide", [](const QString& dir) { return made(dir, "sav_wide", "sav"); },
         "hat mehr als 32768 Variablen."},
        {"doc_libwv_crash",
         [](const QString& dir) {
             QFile original(MX9_DATABASE_SOURCE_DIR "/../fileformats/tests/data/word_tables.doc");
             QByteArray bytes = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
             // One byte changed so that libwv crashes on the document.
             if (bytes.size() < 2785 || bytes.at(2784) != '\0')
                 return QString();
             bytes[2784] = char(0xD7);
             const QString file = dir + "/kaputt.doc";
             return writeFile(file, bytes) ? file : QString();
         }},
    };
    for (const Case& c : cases) {
        Program prog;
        const QString file = c.make(prog.dir.path());
        QVERIFY2(!file.isEmpty(), c.name);
        QVERIFY2(QFileInfo(file).size() < (32 << 20), c.name);
        prog.ui().files = {file};
        Heartbeat heartbeat;
        QElapsedTimer clock;
        clock.start();
        const uitest::OnModal<AddressImportDialog> dialog(
            [&](AddressImportDialog& d) {
                d.chooseFileButton->click();
                QCOMPARE(d.columns->rowCount(), 0);
                d.runButton->click();
                if (d.isVisible())
                    d.reject();
            },
            uitest::OnModal<AddressImportDialog>::Required, 120000);
        prog.w().Adressimport1->trigger();
        QVERIFY2(dialog.ran(), c.name);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        // The columns could not be shown: the reason names the file; without columns nothing is imported.
        const QStringList messages = prog.ui().messages;
        QVERIFY2(messages.size() == 2, qPrintable(messages.join(u'\n')));
        QVERIFY2(messages[0].contains(file), qPrintable(messages[0]));
        QVERIFY2(messages[0].contains(QString::fromUtf8(c.why)), qPrintable(messages[0]));
        qInfo("%s: %s", c.name, qPrintable(messages[0].left(300)));
        QCOMPARE(messages[1], QStringLiteral("Keiner Spalte ist ein Feld zugeordnet."));
        QCOMPARE(prog.addresses(), QString());
        QVERIFY2(
            heartbeat.ticks() > 0 && heartbeat.longestGap() < 5000,
            qPrintable(
                QString("%1 ticks, longest gap %2 ms").arg(heartbeat.ticks()).arg(heartbeat.longestGap())));
        QVERIFY2(ownPeakMiB() < 512, qPrintable(QString::number(ownPeakMiB())));
    }
}

// Cancel in the progress dialog while a large file is read and imported: nothing is imported.
void AddressSourcesTest::cancelInTheProgressDialogImportsNothing() {
    Program prog;
    QByteArray xml = "<adressen>";
    for (int i = 0; i < 1000000; ++i)
        xml += "<a Name=\"M\xC3\xBCller " + QByteArray::number(i) + "\" Ort=\"K\xC3\xB6ln\"/>";
    xml += "</adressen>";
    const QString file = prog.dir.filePath("viele.xml");
    QVERIFY(writeFile(file, xml));
    prog.ui().files = {file};
    bool cancelled = false;
    std::unique_ptr<uitest::OnModal<QProgressDialog>> cancel;
    const uitest::OnModal<AddressImportDialog> dialog(
        [&](AddressImportDialog& d) {
            d.chooseFileButton->click();
            QCOMPARE(d.columns->item(0, 1)->text(), QStringLiteral("Müller 0"));
            cancel = std::make_unique<uitest::OnModal<QProgressDialog>>([&](QProgressDialog& progress) {
                QPushButton* button = progress.findChild<QPushButton*>();
                QVERIFY(button);
                button->click();
                cancelled = true;
            });
            d.runButton->click();
            if (d.isVisible())
                d.reject();
        },
        uitest::OnModal<AddressImportDialog>::Required, 120000);
    prog.w().Adressimport1->trigger();
    QVERIFY(dialog.ran());
    QVERIFY(cancelled);
    QCOMPARE(prog.ui().messages, QStringList({"Abgebrochen, es wurde nichts eingelesen."}));
    QCOMPARE(prog.addresses(), QString());
}

// A table of the legacy engine (".dat" with its ".blb", written by the project's writer of that format): the
// column names are the captions, the texts keep their umlauts, the memo comes from the blob file, an empty
// first name and a missing house number stay empty, the deleted row is left out. A table whose last memo is
// missing from its blob file shows its first rows, then the import says why and takes none of them.
void AddressSourcesTest::legacyTablesImportWithTheirMemosAndDamagedOnesImportNothing() {
    const QString memo = QStringLiteral("Tür hinten, Hund im Hof. ").repeated(25) + QStringLiteral("Ende");
    Program prog;
    const QString table = made(prog.dir.path(), "dat", "dat");
    QVERIFY(!table.isEmpty());
    const QString damaged = prog.dir.filePath("kaputt.dat");
    QVERIFY(python({MX9_DATABASE_SOURCE_DIR "/tests/make_address_sources.py", "dat_late_damaged", damaged}));
    const auto choose = [&](AddressImportDialog& d, const QStringList& fields) {
        for (int r = 0; r < d.columns->rowCount(); ++r)
            field(d, r)->setCurrentIndex(std::max(0, field(d, r)->findData(fields.value(r))));
    };
    prog.ui().files = {damaged, table};
    const uitest::OnModal<AddressImportDialog> first([&](AddressImportDialog& d) {
        d.chooseFileButton->click();
        QVERIFY(prog.ui().fileRequests.last().contains(QStringLiteral(" *.dat ")));
        QVERIFY(!d.captionsBox->isEnabled());
        QCOMPARE(d.columns->rowCount(), 3);
        QCOMPARE(d.columns->item(0, 1)->text(), QStringLiteral("Name 1"));
        choose(d, {"Name", "City", "Memo"});
        d.runButton->click();
        if (d.isVisible())
            d.reject();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(first.ran());
    QCOMPARE(prog.ui().messages,
             QStringList({damaged +
                          " ist beschädigt: Die Memodatei kaputt.blb fehlt oder ist beschädigt. Es wurde "
                          "nichts eingelesen."}));
    QCOMPARE(prog.addresses(), QString());

    prog.ui().messages.clear();
    const uitest::OnModal<AddressImportDialog> second([&](AddressImportDialog& d) {
        d.chooseFileButton->click();
        QCOMPARE(d.columns->rowCount(), 7);
        const QStringList captions = {"Name", "Vorname", "Ort", "HausNr", "Besuch", "Saldo", "Bemerkung"};
        const QStringList values = {"Müller", "Jürgen", "Bad Weiß", "12", "01.03.2024", "1234,5", memo};
        for (int r = 0; r < 7; ++r) {
            QCOMPARE(d.columns->item(r, 0)->text(), captions[r]);
            QCOMPARE(d.columns->item(r, 1)->text(), values[r]);
        }
        choose(d, {"Name", "FirstName", "City", "HouseNo", "", "", "Memo"});
        d.runButton->click();
    });
    prog.w().Adressimport1->trigger();
    QVERIFY(second.ran());
    QCOMPARE(prog.ui().messages,
             QStringList({"2 Adresse(n) eingelesen.\r\nNicht eingelesen, da keinem Feld zugeordnet: "
                          "Spalte 5 \"Besuch\", Spalte 6 \"Saldo\""}));
    QCOMPARE(
        uitest::sqlite3(prog.p->dm->DatabaseFileName,
                        "SELECT Name, quote(FirstName), City, quote(HouseNo), quote(Memo) FROM Addresses "
                        "ORDER BY ID"),
        QStringLiteral("Müller|'Jürgen'|Bad Weiß|12|'%1'\nMeier \"GmbH\"|NULL|Köln|NULL|NULL").arg(memo));
}

// dBase tables of other programs in their own code page: Windows-1250 said by the ".CPG" beside the table,
// Windows-1251 by the language driver byte; the window shows the first values as written and the import
// takes them. A ".CPG" naming a code page no converter knows: the window says so, naming both files, and
// nothing is imported.
void AddressSourcesTest::dbaseTablesImportInTheirOwnCodePage() {
    struct Case {
        const char* kind;
        QString first, stored; // the first value shown; what the import stores ("" none)
    };
    const Case cases[] = {
        {"dbf_cpg_1250", "Łódź Dvořák", "Łódź Dvořák|Świętochłowice\nMałgorzata Żółw|Gdańsk"},
        {"dbf_driver_1251", "Щукин", "Щукин|Москва\nЁлкин|Тверь"},
        {"dbf_cpg_unknown", "", ""},
    };
    for (const Case& c : cases) {
        Program prog;
        const QString file = made(prog.dir.path(), c.kind, QStringLiteral("dbf"));
        QVERIFY2(!file.isEmpty(), c.kind);
        prog.ui().files = {file};
        const uitest::OnModal<AddressImportDialog> dialog([&](AddressImportDialog& d) {
            d.chooseFileButton->click();
            if (c.stored.isEmpty()) {
                QCOMPARE(d.columns->rowCount(), 0);
                d.runButton->click();
                if (d.isVisible())
                    d.reject();
                return;
            }
            QVERIFY2(d.columns->rowCount() >= 2, c.kind);
            QCOMPARE(d.columns->item(0, 1)->text(), c.first);
            for (int r = 0; r < d.columns->rowCount(); ++r)
                field(d, r)->setCurrentIndex(r < 2 ? std::max(0, field(d, r)->findData(r ? "City" : "Name"))
                                                   : 0);
            d.runButton->click();
        });
        prog.w().Adressimport1->trigger();
        QVERIFY2(dialog.ran(), c.kind);
        if (c.stored.isEmpty()) {
            QCOMPARE(prog.ui().messages.value(0),
                     file + " kann nicht gelesen werden: Die Datei adressen.CPG daneben nennt die Codepage "
                            "\"EBCDIC-XYZ\", die das Programm nicht kennt.");
        } else {
            QCOMPARE(prog.ui().messages.value(0).section(u'\r', 0, 0),
                     QStringLiteral("2 Adresse(n) eingelesen."));
        }
        QCOMPARE(prog.addresses(), c.stored);
    }
}

QTEST_MAIN(AddressSourcesTest)
#include "qt_address_sources.moc"
