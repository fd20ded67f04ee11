// What the program makes of an ODBC data source's text: the connection string Qt's driver gets (its DSN
// first, user and password in braces), what is shown and saved of it (no password), the frames that carry it
// to the reader, and saved import and export specifications that never hold the password.

#include "AddressImport.h"
#include "MeasuredDataExport.h"
#include "SourceProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(OdbcTexts, ConnectionTextPutsTheDsnFirstAndBracesTheLogin) {
    struct Case {
        QString name, user, password, expected;
    };
    const Case cases[] = {
        {"adressen", "", "", "adressen"},
        {"adressen", "anna", "ge;heim}", "adressen;UID={anna};PWD={ge;heim}}}"},
        // A DSN given as an attribute stands first, without its key: the driver puts "DSN=" before it.
        {"Database=kunden; DSN=server", "", "", "server;Database=kunden"},
        {"DRIVER={MariaDB};SERVER=db;PORT=3306", "u", "", "DRIVER={MariaDB};SERVER=db;PORT=3306;UID={u}"},
        {"Driver=SQLite3;Database=/tmp/a;b.db", "", "", "Driver=SQLite3;Database=/tmp/a;b.db"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SourceProcess::connectionText({c.name, c.user, c.password}), c.expected)
            << c.name.toStdString();
}

TEST(OdbcTexts, PasswordAttributesAreNeverShown) {
    const std::pair<QString, QString> cases[] = {
        {"adressen", "adressen"},
        {"DSN=server;UID=anna;PWD=geheim", "DSN=server;UID=anna"},
        {"Driver={MariaDB};Password={ge;h}}eim};Server=db", "Driver={MariaDB};Server=db"},
        {"pwd = x ; DSN=s", "DSN=s"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(SourceProcess::withoutPassword(name), shown) << name.toStdString();
}

TEST(OdbcTexts, DataSourceFramesComeBackWholeOrNotAtAll) {
    const SourceProcess::DataSource source{"DSN=ä;x", "anna", "pa}ss"};
    const QByteArray bytes = SourceProcess::dataSourceFrames(source);
    const std::optional<SourceProcess::DataSource> back = SourceProcess::readDataSourceFrames(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, source.name);
    EXPECT_EQ(back->user, source.user);
    EXPECT_EQ(back->password, source.password);
    // Cut short, with more after them, in another order, or claiming more bytes than follow: refused.
    QByteArray claims = bytes;
    claims[1] = char(0xFF);
    for (const QByteArray& bad :
         {bytes.left(bytes.size() - 1), bytes + "x", bytes.mid(5 + 7), claims, QByteArray()})
        EXPECT_FALSE(SourceProcess::readDataSourceFrames(bad)) << bad.toHex().toStdString();
}

TEST(OdbcTexts, SavedSpecificationsHoldNoPassword) {
    QTemporaryDir dir;
    ImportSpecification import;
    import.dataSource = "DSN=server;PWD=geheim1";
    import.user = "anna";
    import.password = "geheim2";
    import.table = "Kunden";
    ASSERT_TRUE(import.save(dir.filePath("i.SMI")));
    ExportSpecification exported;
    exported.kind = ExportSpecification::Kind::Odbc;
    exported.dataSource = import.dataSource;
    exported.user = import.user;
    exported.password = import.password;
    exported.table = "Messungen";
    ASSERT_TRUE(exported.save(dir.filePath("e.EXP-Test")));
    for (const char* name : {"i.SMI", "e.EXP-Test"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_FALSE(text.contains("geheim")) << text.constData();
    }
    const std::optional<ImportSpecification> i = ImportSpecification::load(dir.filePath("i.SMI"));
    ASSERT_TRUE(i);
    EXPECT_EQ(i->dataSource, "DSN=server");
    EXPECT_EQ(i->user, "anna");
    EXPECT_EQ(i->table, "Kunden");
    EXPECT_TRUE(i->password.isEmpty());
    const std::optional<ExportSpecification> e = ExportSpecification::load(dir.filePath("e.EXP-Test"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, ExportSpecification::Kind::Odbc);
    EXPECT_EQ(e->dataSource, "DSN=server");
    EXPECT_EQ(e->table, "Messungen");
    EXPECT_TRUE(e->password.isEmpty());
}

} // namespace
