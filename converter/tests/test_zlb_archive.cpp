// The legacy exchange archive reader against archives written by tests/converter/zlb_writer.py.
#include "ConverterTestSupport.h"
#include "ZlbArchive.h"

#include <QDir>
#include <QFile>

namespace {

// A file that cannot be opened reads as empty, so for an empty entry only the file count check
// tells a missing file from a written one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture names get the .VJK extension under zlb, e.g. "prefixed" becomes zlb/prefixed.VJK before
// fixture resolves it.
QString archivePath(const char* name) {
    return fixture(QStringLiteral("zlb/%1.VJK").arg(QLatin1StringView(name)));
}

// 10 bytes repeated 300 times gives 3000 bytes of highly repetitive text, which the writer
// compresses.
const QByteArray kText = QByteArray("Messwerte ").repeated(300);
// 768 bytes holding every byte value 0 to 255 three times in order, so zero bytes and high bytes
// pass through extraction.
QByteArray binary() {
    QByteArray b;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
    return b;
}

} // namespace

TEST(ZlbArchive, Crc32CheckValue) {
    EXPECT_EQ(zlbCrc32("123456789"), 0xCBF43926u);
}

TEST(ZlbArchive, ExtractsWhatWasPacked) {
    // Each case lists the files expected after extraction as name and content pairs, and whether
    // isOlderVersion should report the archive as older.
    struct Case {
        const char* archive;
        QList<QPair<QString, QByteArray>> files;
        bool older;
    };
    // duplicate_names expects one file holding "second", so the later of two equal names wins.
    // no_entries expects an empty directory. ansi_name expects the stored name to come out as
    // Größe.txt.
    const Case cases[] = {
        {"two_entries", {{"ImpExp.dat", kText}, {"ImpExp.blb", binary()}}, false},
        {"prefixed", {{"a.txt", kText}}, false},
        {"version1", {{"a.txt", kText}, {"b.bin", binary()}}, true},
        {"raw_registry", {{"a.txt", kText}}, false},
        {"empty_entry", {{"empty.dat", {}}}, false},
        {"duplicate_names", {{"same.txt", "second"}}, false},
        {"no_entries", {}, false},
        {"ansi_name", {{QStringLiteral("Gr\u00f6\u00dfe.txt"), "x"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        // Each case gets a fresh directory, so the file counts of cases never mix.
        QTemporaryDir out;
        ZlbArchive a;
        // With VerifyFileCRC set, extraction also checks each entry's checksum; the fixtures must
        // pass that check.
        a.VerifyFileCRC = true;
        ASSERT_TRUE(a.OpenArchive(archivePath(c.archive)));
        EXPECT_EQ(a.isOlderVersion(), c.older);
        // The destination /new/sub does not exist yet, so ExtractAll must create the missing
        // directories.
        a.ExtractAll(out.path() + QStringLiteral("/new/sub"));
        const QStringList written = QDir(out.path() + QStringLiteral("/new/sub")).entryList(QDir::Files);
        EXPECT_EQ(written.size(), c.files.size()) << written.join(u',').toStdString();
        for (const auto& [name, content] : c.files)
            EXPECT_EQ(readFile(out.path() + QStringLiteral("/new/sub/") + name), content)
                << name.toStdString();
    }
}

TEST(ZlbArchive, RegistryAccess) {
    ZlbArchive a;
    // An empty path opens nothing and returns false without throwing; the registry then still
    // counts as closed.
    EXPECT_FALSE(a.OpenArchive({}));
    EXPECT_THROW(a.GetFileCount(), ZlbError);
    ASSERT_TRUE(a.OpenArchive(archivePath("two_entries")));
    ASSERT_EQ(a.GetFileCount(), 2);
    const ZlbFileRec dat = a.GetFileItem(0);
    EXPECT_EQ(dat.name, "ImpExp.dat");
    // osize is the unpacked size, here the 3000 bytes of kText.
    EXPECT_EQ(dat.osize, kText.size());
    EXPECT_EQ(dat.status, ZlbFileRec::Compressed);
    try {
        // Index 2 equals the count of 2, one past the last entry.
        a.GetFileItem(2);
        FAIL();
    } catch (const ZlbError& e) {
        EXPECT_STREQ(e.what(), "Index out of bounds");
    }
    // After CloseArchive, registry queries throw again, just as before any archive was opened.
    a.CloseArchive();
    try {
        a.GetFileCount();
        FAIL();
    } catch (const ZlbError& e) {
        EXPECT_STREQ(e.what(), "No archive is currently open");
    }
}

// Every refusal happens before a file is written: the destination stays empty.
TEST(ZlbArchive, RefusesDamagedAndHostileArchives) {
    // failsOnOpen marks cases whose error must come from OpenArchive itself; for the others
    // OpenArchive succeeds and ExtractAll throws.
    struct Case {
        const char* archive;
        bool failsOnOpen;
        const char* message;
    };
    // The caps are 268435456 bytes (256 MiB) per entry and 536870912 bytes (512 MiB) in total.
    // entry_above_cap is one byte over the entry cap, and oversized claims 1099511627776 bytes (1
    // TiB).
    const Case cases[] = {
        {"version3", true, "The archive was created with a different version of ZLBArchive (v3)"},
        {"flipped_data", true, "The archive appears to be corrupted"},
        {"flipped_registry", true, "The archive appears to be corrupted"},
        {"too_many_entries", true, "Error reading registry"},
        {"missing", true, "Archive file not found"},
        {"encrypted", false, "No password given for encrypted file"},
        {"dotdot", false, "The archive holds an entry that is not a plain file name: .."},
        {"traversal_slash", false,
         "The archive holds an entry that is not a plain file name: ../escaped.txt"},
        {"traversal_backslash", false,
         "The archive holds an entry that is not a plain file name: ..\\escaped.txt"},
        {"absolute", false, "The archive holds an entry that is not a plain file name: /tmp/escaped.txt"},
        {"drive", false, "The archive holds an entry that is not a plain file name: C:escaped.txt"},
        {"oversized", false,
         "big.dat unpacks to 1099511627776 bytes, more than a table file of the legacy engine holds "
         "(268435456)"},
        {"entry_above_cap", false,
         "big.blb unpacks to 268435457 bytes, more than a table file of the legacy engine holds (268435456)"},
        {"total_above_cap", false,
         "The archive unpacks to more than the 536870912 bytes of the files of a legacy table"},
        {"start_outside", false, "The archive appears to be corrupted"},
        {"truncated_entry", false, "The archive appears to be corrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        QTemporaryDir root;
        // out is not created beforehand. Checking root too catches files written beside it, such
        // as by ../escaped.txt.
        const QString out = root.filePath(QStringLiteral("out"));
        ZlbArchive a;
        try {
            a.OpenArchive(archivePath(c.archive));
            EXPECT_FALSE(c.failsOnOpen);
            a.ExtractAll(out);
            // Reached only when neither OpenArchive nor ExtractAll threw.
            ADD_FAILURE() << "no error";
        } catch (const ZlbError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // A missing directory lists as empty, so this also holds when ExtractAll never created
        // out.
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(root.path()).entryList(QDir::Files).isEmpty());
    }
}

// An entry whose data inflate to fewer bytes than its registry claims is reported and leaves no file behind.
TEST(ZlbArchive, ShortInflationLeavesNoFile) {
    QTemporaryDir out;
    ZlbArchive a;
    ASSERT_TRUE(a.OpenArchive(archivePath("bomb_claim")));
    EXPECT_THROW(a.ExtractAll(out.path()), ZlbError);
    // The entry's name is big.dat; the file must be gone, not merely short.
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("big.dat"))));
}

// A symbolic link in the destination is replaced by the entry, never followed.
TEST(ZlbArchive, LinkInDestinationIsReplaced) {
    // The link target lives in a separate directory, so any write through the link would land
    // outside the destination.
    QTemporaryDir out, elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    // The prefixed archive holds a.txt, the same name as this link.
    ASSERT_TRUE(QFile::link(victim, out.filePath(QStringLiteral("a.txt"))));
    ZlbArchive a;
    ASSERT_TRUE(a.OpenArchive(archivePath("prefixed")));
    a.ExtractAll(out.path());
    // The untouched content shows the link was not followed; the next checks show a regular file
    // replaced it.
    EXPECT_EQ(readFile(victim), "keep");
    EXPECT_FALSE(QFileInfo(out.filePath(QStringLiteral("a.txt"))).isSymLink());
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("a.txt"))), kText);
}
