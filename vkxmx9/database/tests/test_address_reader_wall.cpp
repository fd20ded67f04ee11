// The address reader holds nothing of the program's: while the data module holds its database connection (a
// SQLite file, or the MariaDB server's socket), a stand-in put in the reader's place and started through the
// import's own path lists its open descriptors and sees only /dev/null, the pipe and standard error. The
// records of a stand-in arrive whole in the import's transaction.

#include "AddressImport.h"

#include "tests/ProviderFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

class AddressReaderWallTest : public dbtest::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        SourceProcess::setReaderProgram(QStringLiteral(MX9_SOURCE_READER_STANDIN));
    }
    void TearDown() override {
        SourceProcess::setReaderProgram({});
        ProviderFixture::TearDown();
    }
    // A file telling the stand-in what to do.
    QString play(const QByteArray& script) {
        const QString file = root.root() + QStringLiteral("/quelle.xlsx");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(script);
        return file;
    }
};

// What this process has open, by what each descriptor points to.
QStringList ownDescriptors() {
    QStringList targets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096] = {};
        if (::readlink(fds.filePath(fd).toLocal8Bit().constData(), target, sizeof target - 1) > 0)
            targets << QString::fromLocal8Bit(target);
    }
    return targets;
}

} // namespace

TEST_P(AddressReaderWallTest, TheReaderSeesOnlyThePipeAndStandardError) {
    // The program does hold its connection: the database file, or a socket to the server.
    const QStringList held = ownDescriptors();
    const QString connection = isMySql() ? QStringLiteral("socket:") : dm->DatabaseFileName;
    EXPECT_TRUE(std::any_of(held.cbegin(), held.cend(), [&](const QString& t) { return t.contains(connection); }))
        << held.join(u' ').toStdString();

    QString error;
    const auto records = AddressImport::readSource(play("fds"), ImportSpecification(), &error);
    ASSERT_TRUE(records.has_value()) << error.toStdString();
    QStringList numbers;
    for (const QStringList& r : *records) {
        numbers << r.value(0);
        EXPECT_FALSE(r.value(1).contains(QStringLiteral("socket:")) || r.value(1).contains(QStringLiteral(".s3db")))
            << r.join(u' ').toStdString();
    }
    EXPECT_EQ(numbers, QStringList({"0", "1", "2"}));
    EXPECT_EQ(records->value(0).value(1), QStringLiteral("/dev/null"));
    EXPECT_TRUE(records->value(1).value(1).startsWith(QStringLiteral("pipe:")));
}

TEST_P(AddressReaderWallTest, RecordsOfTheReaderImportWhole) {
    ImportSpecification spec;
    spec.captions = false;
    spec.mapping = {{0, "Name"}, {1, "City"}};
    const AddressImport::Result r = AddressImport::run(*dm, spec, play("records 3000"));
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, 3000);
    QSqlQuery q = sql(QStringLiteral("SELECT COUNT(*), MAX(City) FROM Addresses"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3000);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Ort"));
}

INSTANTIATE_TEST_SUITE_P(Providers, AddressReaderWallTest,
                         ::testing::Values(QString("SQLite"), QString("MySQL")), dbtest::providerName);
