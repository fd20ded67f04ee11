/*
 * Tests IniFile reading, writing and file modes. Sections and keys are looked up without regard to
 * case. Values are taken literally apart from trimming, with numeric and boolean parsing and
 * defaults. Writes change only the touched lines, and the file's access mode is kept or, for a new
 * file, set narrow from the start. The fixture writes test content to SET.INI in a temporary
 * directory that belongs to one test.
 */
#include "IniFile.h"

#include "tests/DatabaseTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // The name is always SET.INI, so each test that calls this writes the same path in its own
    // directory.
    QString write(const QByteArray& content) {
        const QString path = dir.path() + QStringLiteral("/SET.INI");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(IniFileTest, ReadsWindowsFileLiterallyInAnyCase) {
    const QString path = write("; comment\r\n"
                               "[Database_V3]\r\n"
                               "  DATABASE_LOCAL = C:\\Users\\Public\\Documents\\ValmorGmbH\\MX9.s3db  \r\n"
                               "Escapes=a\\tb\\x41\\n\r\n"
                               "dup=first\r\n"
                               "DUP=last\r\n"
                               "Quoted=\"with quotes\"\r\n"
                               "[other]\r\n"
                               "dup=other section\r\n");
    const IniFile ini(path);
    // Surrounding spaces are trimmed, while backslashes inside the value are kept as written.
    EXPECT_EQ(ini.readString("DATABASE_V3", "database_local"),
              "C:\\Users\\Public\\Documents\\ValmorGmbH\\MX9.s3db");
    EXPECT_EQ(ini.readString("database_v3", "ESCAPES"), "a\\tb\\x41\\n");
    // For a key repeated in one section under different case, the later line wins. The same key in
    // another section has no effect.
    EXPECT_EQ(ini.readString("DATABASE_V3", "dup"), "last");
    EXPECT_EQ(ini.readString("DATABASE_V3", "Quoted"), "\"with quotes\"");
    // readSection lists each key once, in first-appearance order and with its first spelling, so
    // "dup" appears rather than "DUP".
    EXPECT_EQ(ini.readSection("database_v3"), QStringList({"DATABASE_LOCAL", "Escapes", "dup", "Quoted"}));
    EXPECT_TRUE(ini.sectionExists("OTHER"));
    EXPECT_FALSE(ini.valueExists("other", "missing"));
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesDefault) {
    const IniFile missing(dir.path() + "/none.ini");
    EXPECT_EQ(missing.readString("A", "b", "def"), "def");
    EXPECT_EQ(missing.readInteger("Language", "LangID", 1), 1);
    EXPECT_TRUE(missing.readBool("A", "b", true));
    // Reading a missing file only returns defaults and never creates the file.
    EXPECT_FALSE(QFile::exists(dir.path() + "/none.ini"));

    const IniFile ini(write("[A]\nb=\nnum=x12\n"));
    EXPECT_EQ(ini.readString("A", "b", "def"), "") << "a present empty value is not the default";
    EXPECT_EQ(ini.readString("A", "c", "def"), "def");
    EXPECT_EQ(ini.readString("B", "b", "def"), "def");
    // "x12" is not a number, so the default is returned rather than a partly parsed value.
    EXPECT_EQ(ini.readInteger("A", "num", 7), 7);
}

TEST_F(IniFileTest, NumbersAndBooleans) {
    const IniFile ini(write("[S]\ni1=42\ni2= -3 \ni3=0x1F\nb1=1\nb2=0\nb3=TRUE\nb4=false\nb5=2\nb6=ja\n"));
    EXPECT_EQ(ini.readInteger("S", "i1", 0), 42);
    EXPECT_EQ(ini.readInteger("S", "i2", 0), -3);
    // Spaces around a number are ignored, and a 0x prefix is read as hex: 0x1F gives 31.
    EXPECT_EQ(ini.readInteger("S", "i3", 0), 31);
    const std::pair<const char*, bool> bools[] = {
        {"b1", true}, {"b2", false}, {"b3", true}, {"b4", false}, {"b5", true}};
    for (const auto& [key, expected] : bools) {
        EXPECT_EQ(ini.readBool("S", key, !expected), expected) << key;
    }
    // "ja" is not recognized, so whichever default is passed comes back. Any nonzero number, such
    // as 2, counts as true.
    EXPECT_TRUE(ini.readBool("S", "b6", true));
    EXPECT_FALSE(ini.readBool("S", "b6", false));
}

TEST_F(IniFileTest, WritesKeepOtherLinesAndRoundTripPaths) {
    const QString path =
        write("; keep me\n[DATABASE_V3]\nCS_CONNECTION=0\nUSERNAME=old\n\n[Language]\nLangID=1\n");
    // The mode is set to 0640 before writing, so the check below can show that a rewrite keeps it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    IniFile ini(path);
    const QString winPath = "\\\\server\\share\\MX9 Daten\\MX9.s3db";
    ASSERT_TRUE(ini.writeString("database_v3", "DATABASE_LOCAL", winPath));
    ASSERT_TRUE(ini.writeString("DATABASE_V3", "username", "neu"));
    ASSERT_TRUE(ini.writeBool("DATABASE_V3", "CS_CONNECTION", true));
    ASSERT_TRUE(ini.writeInteger("Grid", "Width", 120));

    EXPECT_EQ(IniFile(path).readString("DATABASE_V3", "DATABASE_LOCAL"), winPath);
    // The comment and blank line survive, and every line ending becomes CRLF. Existing spellings
    // such as USERNAME are kept, and the bool is written as 1. A new key goes to the end of its
    // section, before the blank line, and a new section goes to the end of the file.
    EXPECT_EQ(dbtest::fileBytes(path),
              QByteArray("; keep me\r\n[DATABASE_V3]\r\nCS_CONNECTION=1\r\n"
                         "USERNAME=neu\r\nDATABASE_LOCAL=" +
                         winPath.toUtf8() + "\r\n\r\n[Language]\r\nLangID=1\r\n\r\n[Grid]\r\nWidth=120\r\n"));
    EXPECT_EQ(dbtest::fileMode(path), 0640) << "an existing file keeps its mode";

    ASSERT_TRUE(ini.deleteKey("DATABASE_V3", "USERNAME"));
    EXPECT_FALSE(IniFile(path).valueExists("DATABASE_V3", "USERNAME"));
}

TEST_F(IniFileTest, NewFileIsOwnerOnlyAndAnsiFilesAreRead) {
    const QString path = dir.path() + "/new.ini";
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString("DATABASE_V3", "USERPSWD", "geheim"));
    // A file created by a write gets owner-only access.
    EXPECT_EQ(dbtest::fileMode(path), 0600);
    EXPECT_EQ(ini.readString("DATABASE_V3", "USERPSWD"), "geheim");

    // A file written by a Windows tool in the ANSI code page.
    const IniFile ansi(write("[Pr\xFC"
                             "fer]\nName=M\xFCller\n"));
    // Bytes that are not valid UTF-8 are read in a single-byte code page, and case-insensitive
    // lookup also matches the non-ASCII Ü.
    EXPECT_EQ(ansi.readString(QString::fromUtf8("PRÜFER"), "name"), QString::fromUtf8("Müller"));
}

TEST_F(IniFileTest, SettingsFileNeverExistsWithWiderAccess) {
    // With the usual umask a file created without a mode would be 0644 until changed.
    const mode_t oldMask = ::umask(022);
    dbtest::FolderWatch watch(dir.path());
    const QString path = dir.path() + "/SET.INI";
    IniFile ini(path);
    const bool written = ini.writeString("DATABASE_V3", "USERPSWD", "geheim") &&
                         ini.writeString("DATABASE_V3", "USERNAME", "pruefer");
    ::umask(oldMask);
    ASSERT_TRUE(written);
    watch.collect();
    // An empty list of changed entries means no file had its mode changed after it appeared, so
    // SET.INI never existed with wider access.
    EXPECT_EQ(watch.changed(), QStringList())
        << "a file whose mode is changed existed with another mode first";
    EXPECT_TRUE(watch.appeared().contains("SET.INI"));
    EXPECT_EQ(dbtest::fileMode(path), 0600);
    // Hidden entries are included, so a leftover temporary file from the write would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"SET.INI"});

    // An existing file keeps its mode, also when it is replaced.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // A write that replaces the file keeps the 0640 mode and the keys written earlier.
    ASSERT_TRUE(ini.writeString("DATABASE_V3", "USERNAME", "andere"));
    EXPECT_EQ(dbtest::fileMode(path), 0640);
    EXPECT_EQ(ini.readString("DATABASE_V3", "USERPSWD"), "geheim");
}

} // namespace
