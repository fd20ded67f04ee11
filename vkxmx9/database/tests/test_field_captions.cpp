/*
 * Tests caption text handling and the caption editor. The pure tests cover how caption lists are
 * encoded to bytes, how caption text is split into name/caption pairs, and how display labels are
 * chosen. The fixture tests run against a data module opened on a fresh settings root. They check
 * which Design row an editor uses, how saving and importing change that row, which files import
 * refuses, and how TableFieldSource captions follow the program language. SetUp must finish before
 * each body, because row names depend on the device type it sets. Results are read back from the
 * settings database through the sqlite3 helper.
 */
#include "DatabaseError.h"
#include "FieldCaptions.h"
#include "TableFieldSource.h"
#include "TfrmDatenModul.h"

#include "tests/DatabaseTestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

using dbtest::sqlite3;

namespace {

// Members are built in declaration order, so ui exists before dm receives its address. Likewise
// root exists before dbFile() is used. gtest makes a new fixture for each test, so changes to the
// device type or database do not carry over.
class FieldCaptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object is ensured before the data module is created. ASSERT_TRUE then
        // ends the test early if no connection came up. The device type is fixed so that
        // device-dependent row names start from a known value.
        dbtest::ensureApp();
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.DBConnection_ok);
        dm.Geraet->AktGeraeteTyp = &dm.Geraet->Vkx_Vortan;
    }
    QString dbFile() const { return root.settings() + "/MX9.s3db"; }
    // Data is read as hex(Data) so byte-exact comparisons, including the leading mark bytes, can
    // pass through a helper that returns text. A missing row yields an empty string, which the
    // tests use to detect absence.
    QString rowHex(const QString& name) const {
        return sqlite3(dbFile(), QStringLiteral("SELECT hex(Data) FROM Design WHERE Name = '%1'").arg(name));
    }
    // The QFile closes when it leaves scope, so the bytes are on disk before the returned path is
    // used.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files.path() + u'/' + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    dbtest::SettingsRoot root;
    dbtest::FakeUi ui;
    TfrmDatenModul dm{&ui};
    QTemporaryDir files;
};

QString hexOf(const QByteArray& b) {
    // The hex is uppercased to match the digits SQLite's hex() returns, so it compares directly
    // with rowHex.
    return QString::fromLatin1(b.toHex().toUpper());
}

} // namespace

// Each entry becomes name=caption ending in CRLF, including the last one. An empty caption gives
// "B=". The whole text is UTF-8 behind the byte order mark, so ß and € come out as multi-byte
// sequences.
TEST(FieldCaptionText, EncodesUtf8WithMarkAndCrLf) {
    const QList<FieldCaptions::Entry> entries = {
        {"A", "1"}, {"B", ""}, {"Street", QString::fromUtf8("Straße €")}};
    EXPECT_EQ(FieldCaptions::encode(entries), QByteArray("\xEF\xBB\xBF"
                                                         "A=1\r\nB=\r\nStreet=Stra\xC3\x9F"
                                                         "e \xE2\x82\xAC\r\n"));
}

// CRLF, LF and a lone CR all end lines. Each line splits at its first '=', so "Name=Kunde=A" keeps
// "Kunde=A". A line without '=' is dropped, while an empty name is kept. Duplicates stay in file
// order.
TEST(FieldCaptionText, FirstLineOfAFieldDecides) {
    const QList<FieldCaptions::Entry> lines = FieldCaptions::parseLines(
        "SerialNo=\r\nSerialNo=Later\nName=Kunde=A\rName=Zweiter\r\nOther=Nichts\r\n"
        "no separator\r\n=leer\r\n");
    EXPECT_EQ(lines, (QList<FieldCaptions::Entry>{{"SerialNo", ""},
                                                  {"SerialNo", "Later"},
                                                  {"Name", "Kunde=A"},
                                                  {"Name", "Zweiter"},
                                                  {"Other", "Nichts"},
                                                  {"", "leer"}}));
    // Only the first entry for a field counts, even when it is empty. SerialNo's empty first
    // caption therefore falls back to the name, and "Later" is ignored. City has no entry and gets
    // its name. Entries for fields not asked about do not appear.
    const QHash<QString, QString> labels = FieldCaptions::displayLabels(lines, {"SerialNo", "Name", "City"});
    EXPECT_EQ(labels,
              (QHash<QString, QString>{{"SerialNo", "SerialNo"}, {"Name", "Kunde=A"}, {"City", "City"}}));
    // A user-defined column without a caption is labelled by the name the user gave it.
    const QHash<QString, QString> user = FieldCaptions::displayLabels(
        {{"_KLV_Etage", "Stockwerk"}}, {"_all_Zaehlernummer", "_KLV_Etage", "_Vortan_", "_", "Name_x"});
    // "_all_Zaehlernummer" has no caption and loses everything up to its second underscore.
    // "_Vortan_" has nothing after the second underscore and "_" has no second one, so both keep
    // their full names. "Name_x" does not start with an underscore.
    EXPECT_EQ(user, (QHash<QString, QString>{{"_all_Zaehlernummer", "Zaehlernummer"},
                                             {"_KLV_Etage", "Stockwerk"},
                                             {"_Vortan_", "_Vortan_"},
                                             {"_", "_"},
                                             {"Name_x", "Name_x"}}));
}

// The address table always maps to "Adressen_FIELDS". The data table maps to the device's row, and
// the document table maps to that row with "_DOK" appended.
TEST_F(FieldCaptionTest, RowNamesFollowTableAndCurrentDevice) {
    struct Case {
        const char* tabelle;
        const char* row;
    };
    for (const Case& c : {Case{"Adressen", "Adressen_FIELDS"}, Case{"Daten", "Vortan_FIELDS"},
                          Case{"Dokumente", "Vortan_FIELDS_DOK"}}) {
        EXPECT_EQ(FieldCaptionEditor(dm, QLatin1String(c.tabelle)).rowName(), QLatin1String(c.row))
            << c.tabelle;
    }
    // Changing only the device type moves the data row and leaves the address row as it was.
    dm.Geraet->AktGeraeteTyp = &dm.Geraet->Vkx_KLV;
    EXPECT_EQ(FieldCaptionEditor(dm, "Adressen").rowName(), "Adressen_FIELDS");
    EXPECT_EQ(FieldCaptionEditor(dm, "Daten").rowName(), "KLV_FIELDS");
}

TEST_F(FieldCaptionTest, SaveWritesEveryFieldAsUtf8AndUpdatesTheRow) {
    const FieldCaptionEditor editor(dm, "Adressen");
    // The list follows the table's field order: 13 entries, with stored captions where the row has
    // them.
    QList<FieldCaptions::Entry> entries = editor.currentCaptions();
    ASSERT_EQ(entries.size(), 13);
    EXPECT_EQ(entries[0], FieldCaptions::Entry("ID", "Nr."));
    EXPECT_EQ(entries[5], FieldCaptions::Entry("Street", QString::fromUtf8("Straße")));
    // The row count is taken first, so the later check proves that save updated the existing row
    // rather than adding one.
    const QString rowsBefore = sqlite3(dbFile(), "SELECT count(*) FROM Design");

    // Unchanged OK writes all fields too.
    editor.save(entries);
    EXPECT_EQ(rowHex("Adressen_FIELDS"), hexOf(FieldCaptions::encode(entries)));

    // Index 2 is the Name field and index 5 is Street, as the checks on the stored bytes below
    // show.
    entries[2].second = QString::fromUtf8("Nazwisko łódzkie");
    entries[5].second.clear();
    editor.save(entries);
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Design"), rowsBefore);
    // The stored Data is decoded back from hex so it can be checked as raw UTF-8 bytes.
    const QByteArray stored = QByteArray::fromHex(rowHex("Adressen_FIELDS").toLatin1());
    EXPECT_TRUE(stored.startsWith("\xEF\xBB\xBF"
                                  "ID=Nr.\r\nAddressNo="));
    EXPECT_TRUE(stored.contains(QString::fromUtf8("\r\nName=Nazwisko łódzkie\r\n").toUtf8()));
    EXPECT_TRUE(stored.contains("\r\nStreet=\r\n"));
    EXPECT_TRUE(stored.endsWith("\r\nMemo=Bemerkung\r\n"));

    const QList<FieldCaptions::Entry> reread = editor.currentCaptions();
    EXPECT_EQ(reread[2].second, QString::fromUtf8("Nazwisko łódzkie"));
    EXPECT_EQ(reread[5].second, "Street") << "an empty caption shows the field name";
}

TEST_F(FieldCaptionTest, SaveAppendsAMissingRowWithADatabaseKey) {
    // The document row is absent in this database, so currentCaptions falls back to each field
    // name as its caption.
    const FieldCaptionEditor editor(dm, "Dokumente");
    ASSERT_EQ(editor.rowName(), "Vortan_FIELDS_DOK");
    EXPECT_EQ(rowHex("Vortan_FIELDS_DOK"), "");
    const QList<FieldCaptions::Entry> entries = editor.currentCaptions();
    QStringList names;
    for (const auto& e : entries)
        names << e.first << e.second;
    EXPECT_EQ(names, QStringList({"ID", "ID", "IncNo", "IncNo", "Description", "Description", "Info", "Info",
                                  "Document", "Document"}));
    editor.save(entries);
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Design WHERE Name = 'Vortan_FIELDS_DOK'"), "1");
    // The new row's ID is the largest in the table, so it was appended with a key above every
    // existing one.
    EXPECT_EQ(
        sqlite3(dbFile(),
                "SELECT ID = (SELECT max(ID) FROM Design) FROM Design WHERE Name = 'Vortan_FIELDS_DOK'"),
        "1");
}

TEST_F(FieldCaptionTest, ImportWritesTheRowOfTheFileNameAndRefillsTheList) {
    // A gap in the keys: "number of rows + 1" would be a key already in use.
    sqlite3(dbFile(), "DELETE FROM Design WHERE ID = 3");
    // The row count and the old bytes are recorded so the import can be shown to replace the
    // existing row in place.
    const QString countBefore = sqlite3(dbFile(), "SELECT count(*) FROM Design");
    const QString vortanBefore = rowHex("Vortan_FIELDS");

    // Opened on the document captions, the device's file goes to the measurement captions row. The refill
    // shows a field's last non-empty caption of the file.
    const FieldCaptionEditor editor(dm, "Dokumente");
    // The 0xE4 byte is not valid UTF-8, so the file is read in a single-byte code page. The row
    // stores every file line, including duplicates, the unknown field and empty captions,
    // re-encoded as UTF-8 with the mark. The refill is built differently: "Alt" loses to the later
    // caption, "Lfd." survives the later empty IncNo, and Info falls back to its name.
    const QString path =
        writeFile("Vortan.CDT", "Description=Alt\r\nDescription=Beschreibung "
                                "d\xE4nisch\r\nUnknown=X\r\nInfo=\r\nIncNo=Lfd.\r\nIncNo=\r\n");
    const QList<FieldCaptions::Entry> refill = editor.importFile(path);
    const QList<FieldCaptions::Entry> want = {{"ID", "ID"},
                                              {"IncNo", "Lfd."},
                                              {"Description", QString::fromUtf8("Beschreibung dänisch")},
                                              {"Info", "Info"},
                                              {"Document", "Document"}};
    EXPECT_EQ(refill, want);
    EXPECT_NE(rowHex("Vortan_FIELDS"), vortanBefore);
    EXPECT_EQ(
        QByteArray::fromHex(rowHex("Vortan_FIELDS").toLatin1()),
        QByteArray("\xEF\xBB\xBF"
                   "Description=Alt\r\nDescription=Beschreibung d\xC3\xA4nisch\r\nUnknown=X\r\nInfo=\r\n"
                   "IncNo=Lfd.\r\nIncNo=\r\n"));
    // The editor's own document row stays absent, because the file name alone chose the row that
    // was written.
    EXPECT_EQ(rowHex("Vortan_FIELDS_DOK"), "");
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Design"), countBefore);

    // A file of a new name appends its row; the database gives it a free key.
    editor.importFile(writeFile("Extra.CDT", "\xEF\xBB\xBFID=Nummer\r\n"));
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Design WHERE Name = 'Extra_FIELDS'"), "1");
    // Every ID is still distinct, so the appended row did not reuse a key despite the gap made
    // above.
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(DISTINCT ID) = count(*) FROM Design"), "1");

    EXPECT_THROW(editor.importFile(files.path() + "/missing.CDT"), DatabaseError);
}

TEST_F(FieldCaptionTest, ImportRefusesWhatIsNoRegularFileWithoutReadingIt) {
    // Row count and total Data length together reveal any insert or rewrite that a refused import
    // might cause.
    const QString before = sqlite3(dbFile(), "SELECT count(*) || '/' || sum(length(Data)) FROM Design");
    const FieldCaptionEditor editor(dm, "Daten");
    // A link to an endless device, a named pipe nobody writes to, a folder and a file larger than captions
    // are.
    const QString zero = files.path() + "/Zero.CDT";
    // The link points at a character device. If its type were not checked before reading, the read
    // would never reach an end.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString fifo = files.path() + "/Pipe.CDT";
    // With no writer, opening this FIFO for reading would block, so refusal has to come from the
    // file type alone.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = files.path() + "/Folder.CDT";
    ASSERT_TRUE(QDir().mkdir(folder));
    // The file is one byte over the limit, which shows the limit itself still passes the size
    // check.
    const QString large = writeFile("Large.CDT", QByteArray(FieldCaptions::MaxCaptionFileSize + 1, 'x'));
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{zero, "keine gewöhnliche Datei"},
                 {fifo, "keine gewöhnliche Datei"},
                 {folder, "keine gewöhnliche Datei"},
                 {large, "größer als"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            editor.importFile(c.path);
            ADD_FAILURE() << "imported";
        } catch (const DatabaseError& e) {
            // Each error message starts with the path, a colon and the reason, so the check covers
            // the prefix only.
            EXPECT_TRUE(e.message().startsWith(c.path + ": " + QString::fromUtf8(c.reason)))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) || '/' || sum(length(Data)) FROM Design"), before);
}

// In English the address captions the user left as shipped come from the English caption file, one the user
// changed stays as written; German shows the stored captions.
TEST_F(FieldCaptionTest, ShippedCaptionsFollowTheLanguageEditedOnesStay) {
    // The lambda returns the display name of the field called field, or an empty string when the
    // source has no such field.
    const auto caption = [](const TableFieldSource& source, const QString& field) {
        for (const FieldDef& f : source.fields())
            if (f.name == field)
                return f.displayName();
        return QString();
    };
    TableFieldSource addresses(dm, QStringLiteral("Addresses"));
    // The row is written directly, bypassing the editor. Street and PostCode get captions treated
    // as shipped, and City gets one treated as edited.
    FieldCaptions::writeRow(dm.UniConnection1(), QStringLiteral("Adressen_FIELDS"),
                            FieldCaptions::encode({{"Street", "Straße"}, {"City", "Wohnort"}, {"PostCode", "PLZ"}}));
    // The guard puts language 1 back when the test leaves scope, even after a failed assertion, so
    // later tests see the usual language.
    const auto language = qScopeGuard([this] { dm.SetProgrammlanguage(1); });

    dm.SetProgrammlanguage(3);
    // AdressenAfterOpen is called again after each language change, so the field captions are
    // rebuilt for the new language.
    addresses.AdressenAfterOpen();
    EXPECT_EQ(caption(addresses, "Street"), "Street");
    EXPECT_EQ(caption(addresses, "PostCode"), "Postcode");
    EXPECT_EQ(caption(addresses, "City"), "Wohnort");

    dm.SetProgrammlanguage(1);
    addresses.AdressenAfterOpen();
    EXPECT_EQ(caption(addresses, "Street"), "Straße");
    EXPECT_EQ(caption(addresses, "City"), "Wohnort");
}
