// Files whose path the user chooses are read only when they are regular files of a sensible size: a link to
// /dev/zero, a named pipe or a folder is refused at once, without filling the memory or waiting.
#include "AddressImport.h"
#include "GridLayout.h"
#include "MeasuredDataExport.h"
#include "TemplateStore.h"

#include "tests/ProviderFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class UserPathsTest : public dbtest::ProviderFixture {};

long maxResidentKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST_P(UserPathsTest, LinksToDevicesPipesAndHugeFilesAreRefused) {
    QTemporaryDir dir;
    const QString zero = dir.filePath("zero.grid");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString pipe = dir.filePath("pipe.grid");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString big = dir.filePath("big.grid");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(100) << 20)); // sparse: no disk used
    }
    const QString folder = dir.filePath("folder.grid");
    ASSERT_TRUE(QDir().mkpath(folder));

    TemplateStore charts(*dm, QStringLiteral("KLV"), TemplateStore::Kind::Chart);
    const QStringList before = charts.names();
    const long rssBefore = maxResidentKb();
    for (const QString& path : {zero, pipe, big, folder}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(GridLayoutFile::load(path, {QStringLiteral("Name")}).has_value());
        QString error;
        EXPECT_FALSE(ImportSpecification::load(path, &error).has_value());
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
        error.clear();
        EXPECT_FALSE(ExportSpecification::load(path, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
        error.clear();
        EXPECT_FALSE(charts.importFrom(path, QStringLiteral("Fremd"), &error));
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    }
    EXPECT_EQ(charts.names(), before);
    // None of them was read whole.
    EXPECT_LT(maxResidentKb() - rssBefore, 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Providers, UserPathsTest, ::testing::Values(QString("SQLite")), dbtest::providerName);

} // namespace
