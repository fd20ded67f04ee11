/*
 * Tests UserColumns, which adds, renames and deletes user columns of the Data and Addresses tables
 * and keeps the DropList table in step for their text columns. Names are built as
 * "_<device>_<base>" or "_all_<base>". Each test changes the schema through UserColumns, then
 * reads it back with the fixture's columnNames and indexNames. It checks that rows, other columns
 * and indexes outlive each change, and that a failure in the DropList step also undoes the schema
 * change. A last, SQLite-only suite walks through checkAdd's message keys case by case.
 */
#include "DatabaseError.h"
#include "UserColumns.h"

#include "tests/ProviderFixture.h"

using dbtest::ProviderFixture;

namespace {

class UserColumnsTest : public ProviderFixture {
protected:
    // Adds a text column outside UserColumns, with each provider's identifier quoting, to stand
    // for a column made by another tool.
    QString rawAdd(const QString& column) {
        return isMySql() ? QStringLiteral("ALTER TABLE Data ADD `%1` text NULL").arg(column)
                         : QStringLiteral("ALTER TABLE Data ADD [%1] TEXT NULL").arg(column);
    }
    // Runs one query per column and records "<missing>" where row id gives no result; column names
    // go into the SQL unquoted.
    QStringList dataRow(int id, const QStringList& columns) {
        QStringList values;
        QSqlQuery q(dm->UniConnection1());
        for (const QString& c : columns) {
            q.exec(QStringLiteral("SELECT %1 FROM Data WHERE IntIncNo = %2").arg(c).arg(id));
            values << (q.next() ? q.value(0).toString() : QStringLiteral("<missing>"));
        }
        return values;
    }
};

TEST_P(UserColumnsTest, AddRenameDeleteKeepRowsOtherColumnsIndexesAndDropList) {
    UserColumns cols(*dm);
    const QStringList indexesBefore = indexNames("Data");
    // Seven indexes on Data at the start; the same names must still be there after every rebuild.
    ASSERT_EQ(indexesBefore.size(), 7);
    // The device index is looked up by name here; device 0 gives the "_all_" prefix, as the
    // expected names below show.
    const int vortan = UserColumns::deviceTypeItems().indexOf("Vortan");
    EXPECT_EQ(cols.addColumn("Data", 0, "Pruefer", UserColumns::Text, "30"), "");
    EXPECT_EQ(cols.addColumn("Data", vortan, "Test1", UserColumns::Integer, ""), "");
    EXPECT_EQ(cols.addColumn("Data", 3, "Wert", UserColumns::Decimal, ""), "");
    EXPECT_EQ(cols.addColumn("Data", 1, "Ok", UserColumns::CheckBox, ""), "");
    EXPECT_EQ(cols.addColumn("Data", 6, "Notiz", UserColumns::LongText, ""), "");
    // For Addresses the device is not used in the name; the column becomes "_all_Etage".
    EXPECT_EQ(cols.addColumn("Addresses", 0, "Etage", UserColumns::Text, "10"), "");
    // Columns made by other tools carry no accepted tag; they must survive every change.
    if (isMySql())
        sql("SET SESSION innodb_strict_mode = OFF");
    sql(rawAdd("Fremd"));
    sql(rawAdd("_ZimbaHANDY_Alt"));

    const QStringList user = {"_all_Pruefer", "_Vortan_Test1", "_Tollex_Wert",   "_KLV_Ok",
                              "_Mirva_Notiz", "Fremd",         "_ZimbaHANDY_Alt"};
    // Data has 213 fixed columns, and user columns follow them in the order they were added.
    EXPECT_EQ(columnNames("Data").mid(213), user);
    // With a device, only that device's columns are listed. With an empty device, all tagged
    // columns are listed, including the raw "_ZimbaHANDY_Alt", but not the untagged "Fremd".
    EXPECT_EQ(cols.LoadFieldList("Data", "Vortan"), QStringList{"_Vortan_Test1"});
    EXPECT_EQ(cols.LoadFieldList("Data", ""), (QStringList{"_all_Pruefer", "_Vortan_Test1", "_Tollex_Wert",
                                                           "_KLV_Ok", "_Mirva_Notiz", "_ZimbaHANDY_Alt"}));
    for (int id : {1, 2})
        sql("INSERT INTO Data (IntIncNo, Name, SerialNo, Result80, _all_Pruefer, _Vortan_Test1, "
            "_Tollex_Wert, "
            "_KLV_Ok, _Mirva_Notiz, Fremd, _ZimbaHANDY_Alt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, QString("Name%1").arg(id), "SN", 2.5 * id, "Meier", 40 + id, 1.25, 1, "lang", "f", "z"});
    const QStringList allColumns = {"Name",          "SerialNo",       "Result80", "_all_Pruefer",
                                    "_Vortan_Test1", "_Tollex_Wert",   "_KLV_Ok",  "_Mirva_Notiz",
                                    "Fremd",         "_ZimbaHANDY_Alt"};
    const QStringList row2 = dataRow(2, allColumns);
    // Result80 was bound as 2.5 * 2 and reads back as "5".
    EXPECT_EQ(row2, (QStringList{"Name2", "SN", "5", "Meier", "42", "1.25", "1", "lang", "f", "z"}));

    // Text columns beginning with "_" get their DropList rows; number and long-text columns none.
    EXPECT_EQ(cols.refreshDropList(), "");
    QSqlQuery q = sql("SELECT DropList FROM DropList ORDER BY ID");
    QStringList dropList;
    while (q.next())
        dropList << q.value(0).toString();
    EXPECT_EQ(dropList, (QStringList{"_all_Pruefer", "_all_Etage"}));
    // Gives the drop-down an entry list so the rename can be shown to carry it over.
    sql("UPDATE DropList SET Text = ? WHERE DropList = ?", {"Meier,Schulz", "_all_Pruefer"});

    // New name: kind, size, values and drop-down entries follow.
    EXPECT_EQ(cols.renameColumn("Data", "_all_Pruefer", "Inspektor"), "");
    // The renamed column keeps position 213, its wide-string type and its size of 30.
    const TableField renamed = dm->tableFields("Data")[213];
    EXPECT_EQ(renamed.name, "_all_Inspektor");
    EXPECT_EQ(renamed.type, TFieldType::ftWideString);
    EXPECT_EQ(renamed.size, 30);
    EXPECT_EQ(scalar("SELECT Text FROM DropList WHERE DropList = ?", {"_all_Inspektor"}).toString(),
              "Meier,Schulz");
    EXPECT_EQ(scalar("SELECT _all_Inspektor FROM Data WHERE IntIncNo = 1").toString(), "Meier");

    cols.deleteColumn("Data", "_Vortan_Test1");
    cols.deleteColumn("Data", "_all_Inspektor");
    // 213 fixed columns plus the five user columns that remain.
    EXPECT_EQ(columnNames("Data").size(), 213 + 5);
    EXPECT_EQ(columnNames("Data").mid(213),
              (QStringList{"_Tollex_Wert", "_KLV_Ok", "_Mirva_Notiz", "Fremd", "_ZimbaHANDY_Alt"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DropList WHERE DropList = ?", {"_all_Inspektor"}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Data").toInt(), 2);
    // Removes index 4 before index 3 so that the first removal does not shift the second; these
    // are the two deleted columns.
    QStringList kept = allColumns;
    kept.removeAt(4);
    kept.removeAt(3);
    QStringList expected = row2;
    expected.removeAt(4);
    expected.removeAt(3);
    EXPECT_EQ(dataRow(2, kept), expected);
    EXPECT_EQ(indexNames("Data"), indexesBefore);
    // The Addresses column is untouched by the Data changes.
    EXPECT_EQ(cols.LoadFieldList("Addresses", ""), QStringList{"_all_Etage"});
}

// A trigger makes the DropList update after the rename fail. renameColumn must then throw, and the
// columns, the row's value, the drop-list row and the seven indexes must all be as before.
TEST_P(UserColumnsTest, AFailureMidwayLeavesTheTableAsItWas) {
    UserColumns cols(*dm);
    ASSERT_EQ(cols.addColumn("Data", 2, "Kunde", UserColumns::Text, "20"), "");
    ASSERT_EQ(cols.refreshDropList(), "");
    // Row 7 holds a value in the user column that must outlive the failed rename.
    sql("INSERT INTO Data (IntIncNo, _Quenda_Kunde) VALUES (7, 'Huber')");
    // The DropList change after the schema change fails.
    sql(isMySql() ? "CREATE TRIGGER droplist_locked BEFORE UPDATE ON DropList FOR EACH ROW "
                    "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'locked'"
                  : "CREATE TRIGGER droplist_locked BEFORE UPDATE ON DropList BEGIN SELECT RAISE(ABORT, "
                    "'locked'); END");
    const QStringList before = columnNames("Data");
    EXPECT_THROW(cols.renameColumn("Data", "_Quenda_Kunde", "Kundin"), DatabaseError);
    EXPECT_EQ(columnNames("Data"), before);
    EXPECT_EQ(scalar("SELECT _Quenda_Kunde FROM Data WHERE IntIncNo = 7").toString(), "Huber");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DropList WHERE DropList = '_Quenda_Kunde'").toInt(), 1);
    EXPECT_EQ(indexNames("Data").size(), 7);

    // Fixed columns and unknown names are no user columns.
    EXPECT_THROW(cols.deleteColumn("Data", "Name"), DatabaseError);
    EXPECT_THROW(cols.deleteColumn("Data", "_all_Nichtda"), DatabaseError);
    EXPECT_THROW(cols.deleteColumn("Reports", "Text"), DatabaseError);
    EXPECT_EQ(columnNames("Data"), before);
}

// IDs 5 and 2 are seeded out of order. The new row takes the largest ID plus one, 6 not 3, and the
// integer column gets no row, so three rows in all.
TEST_P(UserColumnsTest, DropListRefreshNumbersAfterTheLargestIdAndRollsBackOnError) {
    UserColumns cols(*dm);
    sql("INSERT INTO DropList (ID, DropList) VALUES (5, 'x'), (2, 'y')");
    ASSERT_EQ(cols.addColumn("Data", 4, "Farbe", UserColumns::Text, "10"), "");
    ASSERT_EQ(cols.addColumn("Data", 5, "Zahl", UserColumns::Integer, ""), "");
    EXPECT_EQ(cols.refreshDropList(), "");
    EXPECT_EQ(scalar("SELECT ID FROM DropList WHERE DropList = '_Sorik_Farbe'").toInt(), 6);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DropList").toInt(), 3);

    // Two more text columns; the trigger fails the insert for the second one only.
    ASSERT_EQ(cols.addColumn("Data", 7, "Form", UserColumns::Text, "10"), "");
    ASSERT_EQ(cols.addColumn("Data", 8, "Typ", UserColumns::Text, "10"), "");
    sql(isMySql()
            ? "CREATE TRIGGER droplist_full BEFORE INSERT ON DropList FOR EACH ROW "
              "IF NEW.DropList = '_Pelkin_Typ' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'voll'; END IF"
            : "CREATE TRIGGER droplist_full BEFORE INSERT ON DropList WHEN NEW.DropList = '_Pelkin_Typ' "
              "BEGIN SELECT RAISE(ABORT, 'voll'); END");
    // Unlike renameColumn, refreshDropList reports failure as returned text rather than throwing.
    // The row count staying at 3 shows that the row for "Form", inserted before the failure, was
    // undone too.
    const QString message = cols.refreshDropList();
    EXPECT_TRUE(
        message.startsWith(QString::fromUtf8("Fehler beim Beschreiben der MX9-Tabelle: \r\nDropList\r\n\r\n"
                                             "Änderungen wurden rückgängig gemacht.\r\n\r\nFehler:  \r\n"
                                             "Exception class name = DatabaseError\r\nException message = ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains("voll"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DropList").toInt(), 3) << "the whole Data pass was rolled back";
}

INSTANTIATE_TEST_SUITE_P(Providers, UserColumnsTest, ::testing::Values(QString("SQLite"), QString("MySQL")),
                         dbtest::providerName);

// A separate fixture so these checks are instantiated for SQLite only.
class UserColumnChecks : public ProviderFixture {};

TEST_P(UserColumnChecks, AddChecksInTheirOrder) {
    UserColumns cols(*dm);
    ASSERT_EQ(cols.addColumn("Data", 0, "Dabei", UserColumns::Text, "10"), "");
    const int vortan = 7;
    // Each case targets one check. An empty base gives IDS_0. An underscore, a non-ASCII letter, a
    // blank or 51 characters give IDS_1. An empty table gives IDS_28, device -1 IDS_2 and kind -1
    // IDS_029. The existing "_all_Dabei" in any case gives IDS_031. A text length of 250 passes,
    // while 251, "zehn" or 0 give IDS_11.
    const struct {
        QString table;
        int device;
        QString base;
        int kind;
        QString length;
        QString expected;
    } cases[] = {
        {"Data", vortan, "Test1", UserColumns::Integer, "", ""},
        {"Data", vortan, "", UserColumns::Integer, "", "IDS_0"},
        {"Data", vortan, "Test_1", UserColumns::Integer, "", "IDS_1"},
        {"Data", vortan, QString::fromUtf8("Prüfer"), UserColumns::Integer, "", "IDS_1"},
        {"Data", vortan, "mit Blank", UserColumns::Integer, "", "IDS_1"},
        {"Data", vortan, QString(51, 'a'), UserColumns::Integer, "", "IDS_1"},
        {"", vortan, "Test1", UserColumns::Integer, "", "IDS_28"},
        {"Data", -1, "Test1", UserColumns::Integer, "", "IDS_2"}, // Zimba current: the box stays empty
        {"Data", vortan, "Test1", -1, "", "IDS_029"},
        {"Data", 0, "Dabei", UserColumns::Integer, "", "IDS_031"},
        {"Data", 0, "dabei", UserColumns::Integer, "", "IDS_031"},
        {"Data", vortan, "T", UserColumns::Text, "250", ""},
        {"Data", vortan, "T", UserColumns::Text, "251", "IDS_11"},
        {"Data", vortan, "T", UserColumns::Text, "zehn", "IDS_11"},
        {"Data", vortan, "T", UserColumns::Text, "0", "IDS_11"},
        {"Addresses", vortan, "T", UserColumns::Text, "10", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cols.checkAdd(c.table, c.device, c.base, c.kind, c.length), c.expected)
            << c.table.toStdString() << "/" << c.base.toStdString() << "/" << c.length.toStdString();
    EXPECT_EQ(UserColumns::newColumnName("Data", vortan, "Test1"), "_Vortan_Test1");
    EXPECT_EQ(UserColumns::newColumnName("Addresses", vortan, "Test1"), "_all_Test1");
    // addColumn runs the same checks and returns the key instead of adding the column.
    EXPECT_EQ(cols.addColumn("Data", vortan, "Test_1", UserColumns::Integer, ""), "IDS_1");
    // Renaming checks the new base the same way; reusing "Dabei" clashes with the column itself
    // and gives IDS_031.
    EXPECT_EQ(cols.renameColumn("Data", "_all_Dabei", ""), "IDS_0");
    EXPECT_EQ(cols.renameColumn("Data", "_all_Dabei", "a-b"), "IDS_1");
    EXPECT_EQ(cols.renameColumn("Data", "_all_Dabei", "Dabei"), "IDS_031");
    // messageText turns a key into the text shown to the user.
    EXPECT_EQ(UserColumns::messageText("IDS_031"), "Bitte einen einzigartigen Feldnamen vergeben.");
    QList<TableField> fields;
    for (const char* name : {"ID", "AddressNo", "Name", "Memo"})
        fields << fieldFromDeclaredType(name, "VARCHAR(10)");
    // Field names are joined with ", ", leaving out the named field; the expected result ends with
    // a space.
    EXPECT_EQ(UserColumns::GetColNames(fields, "Memo"), "ID, AddressNo, Name ");
}

INSTANTIATE_TEST_SUITE_P(Providers, UserColumnChecks, ::testing::Values(QString("SQLite")),
                         dbtest::providerName);

} // namespace
