/*
 * Each test runs once per provider, SQLite and MySQL, on the fixture's database through dm and the
 * sql and scalar helpers. The tests cover three things: address keys and all-or-nothing deleting,
 * caption rows found by their exact name even when a row differs only in case, and document bytes
 * and texts surviving a save and reload.
 */
#include "AddressTable.h"
#include "DatabaseError.h"
#include "DocumentStore.h"
#include "FieldCaptions.h"
#include "TableFieldSource.h"

#include "tests/ProviderFixture.h"

namespace {

class DataToolsTest : public dbtest::ProviderFixture {
protected:
    // Refuses to delete the address with this ID, as a row that is locked or referenced would.
    void refuseDeleting(int id) {
        // The two dialects need different trigger bodies: MySQL raises SQLSTATE 45000 with SIGNAL,
        // and SQLite uses RAISE(ABORT). Either way, only the delete of that one ID fails, and the
        // trigger's message reaches the caller.
        if (isMySql())
            sql(QStringLiteral(
                    "CREATE TRIGGER keep_address BEFORE DELETE ON Addresses FOR EACH ROW BEGIN "
                    "IF OLD.ID = %1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'address in use'; "
                    "END IF; END")
                    .arg(id));
        else
            sql(QStringLiteral("CREATE TRIGGER keep_address BEFORE DELETE ON Addresses WHEN old.ID = %1 "
                               "BEGIN SELECT RAISE(ABORT, 'address in use'); END")
                    .arg(id));
    }
    // Returns the IDs in ascending order joined by commas, such as "3,5,17", or an empty string
    // when the table is empty.
    QString ids() {
        QSqlQuery q = sql(QStringLiteral("SELECT ID FROM Addresses ORDER BY ID"));
        QStringList l;
        while (q.next())
            l << q.value(0).toString();
        return l.join(u',');
    }
};

} // namespace

TEST_P(DataToolsTest, AddressKeysAndDeleteInOneTransaction) {
    // The key is the highest ID plus one, not the count plus one: an empty table gives 1, and rows
    // 5, 17 and 3 give 18 rather than 4.
    EXPECT_EQ(AddressTable::nextKey(dm->UniConnection1()), 1);
    sql(QStringLiteral("INSERT INTO Addresses (ID, Name) VALUES (5, 'Zander'), (17, 'Adler'), (3, 'Meier')"));
    EXPECT_EQ(AddressTable::nextKey(dm->UniConnection1()), 18);

    refuseDeleting(17);
    try {
        // IDs 3 and 5 can go, but 17 is refused by the trigger, so the call must throw a
        // DatabaseError carrying the trigger's text.
        AddressTable::deleteRows(dm->UniConnection1(), {3, 5, 17});
        ADD_FAILURE() << "the refused delete went through";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains("address in use")) << e.message().toStdString();
    }
    // All three IDs are still there, so the deletes of 3 and 5 were undone with the refused one;
    // the batch is a single transaction.
    EXPECT_EQ(ids(), "3,5,17");

    // A missing ID (99) and an empty list are not errors; only row 3 is removed.
    AddressTable::deleteRows(dm->UniConnection1(), {3, 99});
    AddressTable::deleteRows(dm->UniConnection1(), {});
    EXPECT_EQ(ids(), "5,17");
}

TEST_P(DataToolsTest, CaptionRowsAreMatchedByTheirExactName) {
    // The device type decides the name of the caption row; the test expects "Vortan_FIELDS_DOK".
    dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Vortan;
    // A decoy row whose name differs from the real one only in case.
    sql(QStringLiteral("INSERT INTO Design (Name, Data) VALUES ('VORTAN_FIELDS_DOK', ?)"), {QByteArray("x")});
    const FieldCaptionEditor editor(*dm, "Dokumente");
    QList<FieldCaptions::Entry> entries = editor.currentCaptions();
    ASSERT_EQ(entries.size(), 5);
    entries[2].second = QString::fromUtf8("Beschreibung – Łódź");
    editor.save(entries);
    // Saving twice must update the row that exists rather than add a second one.
    editor.save(entries);
    // On SQLite only the decoy matches, which gives 1; MySQL also matches the saved row, which
    // gives 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Design WHERE Name = 'VORTAN_FIELDS_DOK'")).toInt(),
              isMySql() ? 2 : 1); // MySQL compares names without case; the other row is left alone
    // The decoy has the lower ID, so scalar returns its data, which must still be "x".
    EXPECT_EQ(scalar(QStringLiteral("SELECT Data FROM Design WHERE Name = 'VORTAN_FIELDS_DOK' ORDER BY ID")),
              QByteArray("x"));
    QSqlQuery q = sql(QStringLiteral("SELECT Name, Data FROM Design WHERE Name = 'Vortan_FIELDS_DOK'"));
    QByteArray stored;
    // Under MySQL the query returns both rows, so the exact name is compared here in C++.
    while (q.next())
        if (q.value(0).toString() == "Vortan_FIELDS_DOK")
            stored = q.value(1).toByteArray();
    // The stored bytes must equal the encoded entries, including the non-ASCII text.
    EXPECT_EQ(stored, FieldCaptions::encode(entries));
    EXPECT_EQ(editor.currentCaptions()[2].second, QString::fromUtf8("Beschreibung – Łódź"));

    // The address labels come from the exactly named row, also when a row differing in case comes first.
    FieldCaptions::writeRow(dm->UniConnection1(), "Adressen_FIELDS",
                            FieldCaptions::encode({{"Name", "Nachname"}}));
    // ID -1 puts the wrongly cased row ahead of the real one.
    sql(QStringLiteral("INSERT INTO Design (ID, Name, Data) VALUES (-1, 'ADRESSEN_FIELDS', ?)"),
        {FieldCaptions::encode({{"Name", "Falsch"}})});
    TableFieldSource addresses(*dm, "Addresses");
    addresses.AdressenAfterOpen();
    // Only the exactly named row may supply the label; "Falsch" would show the decoy was taken.
    EXPECT_EQ(addresses.fields()[addresses.fieldIndex(u"Name")].displayName(), "Nachname");
}

TEST_P(DataToolsTest, DocumentBytesAndTextsSurviveTheDatabase) {
    sql(QStringLiteral("INSERT INTO Documents (IncNo, Description, Info) VALUES (7, 'alt', 'info')"));
    // The ID of the row just inserted is read back as the largest ID.
    const qlonglong id = scalar(QStringLiteral("SELECT max(ID) FROM Documents")).toLongLong();
    QByteArray content(300000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 131 % 256);
    DocumentRow row = DocumentRow::load(dm->UniConnection1(), id);
    // A new row has no document, so its blob decodes as Empty.
    EXPECT_EQ(StoredDocument::fromBlob(row.document).kind, StoredDocument::Kind::Empty);
    row.document = StoredDocument::toBlob(QString::fromUtf8("Übersicht.bin"), content);
    row.saveDocument(dm->UniConnection1());
    row.description = QString::fromUtf8("neu – geprüft");
    // The document and the texts are saved by separate calls; the reload checks that neither
    // overwrote the other, since info stays "info".
    row.saveTexts(dm->UniConnection1());

    const DocumentRow again = DocumentRow::load(dm->UniConnection1(), id);
    EXPECT_EQ(again.description, QString::fromUtf8("neu – geprüft"));
    EXPECT_EQ(again.info, "info");
    const StoredDocument doc = StoredDocument::fromBlob(again.document);
    EXPECT_EQ(doc.fileName, QString::fromUtf8("Übersicht.bin"));
    EXPECT_EQ(doc.content, content);
    // An ID with no row makes load throw rather than return an empty row.
    EXPECT_THROW(DocumentRow::load(dm->UniConnection1(), id + 100), DatabaseError);
}

// providerName turns the provider string into the name of each test instance.
INSTANTIATE_TEST_SUITE_P(Providers, DataToolsTest, ::testing::Values(QString("SQLite"), QString("MySQL")),
                         dbtest::providerName);
