// Instrument files: ".kavt" containers and payloads written by python3, the rules that pick the read-out
// window, ".VKX" files of every revision, and the search on a fake tree of removable drives.
#include "InstrumentDispatch.h"
#include "InstrumentFileFixtures.h"
#include "InstrumentFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The default header of every recipe. Tests edit it by replacing exact substrings, so the spacing
// and the order of the keys matter.
const QString kHeader =
    QStringLiteral(R"({"pointermeasuring": 7, "softwareversion": "60240105", "date": "12.12.2026",)"
                   R"( "serialnumber": "21000042", "pointerheader": -3, "version": "1.0"})");

// Each read writes a fresh numbered file into the fixture's temporary folder, so the cases of one
// test never share a file.
class KavtFile : public ::testing::Test {
protected:
    // Writes a file from the recipe and reads it; the message of the failure, or empty.
    std::string read(QJsonObject recipe, TKAVTFile* out = nullptr) {
        recipe[QStringLiteral("kind")] = QStringLiteral("kavt");
        // A recipe that brings its own header keeps it; only the others get kHeader.
        if (!recipe.contains(QStringLiteral("header")))
            recipe[QStringLiteral("header")] = kHeader;
        const QString path = dir.filePath(QStringLiteral("f%1.kavt").arg(++count));
        const QString made = instrumenttest::makeFile(path, recipe);
        // A recipe the fixture could not write is reported, but the file is still read, so the
        // case also fails on its message.
        EXPECT_TRUE(made.isEmpty()) << made.toStdString();
        // LeseKAVTDatei reports every refusal by throwing EVKXInstrument, and its text is what the
        // cases compare; an empty string means the file was read.
        try {
            const TKAVTFile f = LeseKAVTDatei(path);
            if (out)
                *out = f;
            return {};
        } catch (const EVKXInstrument& e) {
            return e.what();
        }
    }
    // Byte i is (i * 7 + seed) modulo 256, so seed 1 gives 1, 8, 15 and so on. The tests expect
    // the EEPROM image to hold seed 1 and the RAM image seed 2.
    static std::string pattern(std::size_t size, int seed) {
        std::string s(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
        return s;
    }
    QTemporaryDir dir;
    int count = 0;
};

TEST_F(KavtFile, GzipAndZipContainersGiveTheHeaderAndBothImages) {
    // Every container kind must give the same header fields, a 65536-byte EEPROM image and a RAM
    // image of ram_size bytes.
    for (const char* container : {"gzip", "zip", "zip-stored", "zip-two"}) {
        SCOPED_TRACE(container);
        TKAVTFile f;
        ASSERT_EQ(read({{"container", container}, {"ram_size", 5000}}, &f), "");
        EXPECT_EQ(f.KAVT_PointerMessungen, 7);
        EXPECT_EQ(f.KAVT_SWVersion, QStringLiteral("60240105"));
        EXPECT_EQ(f.KAVT_FileDate, QStringLiteral("12.12.2026"));
        EXPECT_EQ(f.KAVT_Seriennummer, QStringLiteral("21000042"));
        EXPECT_EQ(f.KAVT_PointerHeader, -3);
        EXPECT_EQ(f.KAVT_Fileversion, QStringLiteral("1.0"));
        EXPECT_EQ(f.KAVT_EPROM, pattern(65536, 1));
        EXPECT_EQ(f.KAVT_RAM, pattern(5000, 2));
    }
}

TEST_F(KavtFile, PayloadsThatEndEarlyGiveShorterImages) {
    TKAVTFile f;
    // Exactly the header area and the EEPROM: a full EEPROM image and no RAM.
    ASSERT_EQ(read({{"payload_size", 1024 + 65536}, {"ram_size", 100}}, &f), "");
    EXPECT_EQ(f.KAVT_EPROM.size(), 65536u);
    EXPECT_TRUE(f.KAVT_RAM.empty());
    // Ending 100 bytes into the EEPROM gives a 100-byte EEPROM image.
    ASSERT_EQ(read({{"payload_size", 1024 + 100}}, &f), "");
    EXPECT_EQ(f.KAVT_EPROM, pattern(100, 1));
    EXPECT_TRUE(f.KAVT_RAM.empty());
    // The header fills its whole area.
    QString padded = kHeader;
    // The spaces go in after the opening brace, so the JSON stays valid while it grows to 1020
    // characters.
    padded.insert(1, QString(1020 - kHeader.size(), u' '));
    ASSERT_EQ(padded.size(), 1020);
    ASSERT_EQ(read({{"header", padded}, {"payload_size", 1024}}, &f), "");
    EXPECT_TRUE(f.KAVT_EPROM.empty());
}

TEST_F(KavtFile, BadFilesAreRefusedWithTheirMessage) {
    // Only a missing or different "version" gives the version message; every other defect gives
    // the general one.
    const std::string unknown = "UNKNOWN ERROR IN KAVT", version = "ERROR FILE VERSION";
    QString noVersion = kHeader;
    noVersion.replace(QStringLiteral(", \"version\": \"1.0\""), QString());
    QString noDate = kHeader;
    noDate.replace(QStringLiteral("\"date\": \"12.12.2026\","), QString());
    QString wrongType = kHeader;
    wrongType.replace(QStringLiteral("\"pointerheader\": -3"), QStringLiteral("\"pointerheader\": \"x\""));
    const struct {
        const char* what;
        QJsonObject recipe;
        std::string message;
    } cases[] = {
        {"length 0", {{"length", 0}}, unknown},
        {"length above the header area", {{"length", 1021}}, unknown},
        {"length far beyond the file", {{"length", 0x7FFFFFFF}}, unknown},
        {"no version", {{"header", noVersion}}, version},
        {"other version",
         {{"header", QString(kHeader).replace(QStringLiteral("1.0"), QStringLiteral("1.1"))}},
         version},
        {"required key missing", {{"header", noDate}}, unknown},
        {"key of the wrong type", {{"header", wrongType}}, unknown},
        {"header not an object", {{"header", QStringLiteral("[1, 2]")}}, unknown},
        {"header not JSON", {{"header", QStringLiteral("{\"serialnumber\": ")}}, unknown},
        {"header cut by the length", {{"length", 40}}, unknown},
        {"payload without container", {{"container", "none"}}, unknown},
        {"gzip cut short", {{"ram_size", 20000}, {"truncate", 400}}, unknown},
        {"zip cut short", {{"container", "zip"}, {"truncate", 60}}, unknown},
        {"payload shorter than its length field", {{"payload_size", 3}}, unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.recipe), c.message);
    }
    // A file that does not exist also throws, not only a damaged one.
    EXPECT_THROW(LeseKAVTDatei(dir.filePath(QStringLiteral("missing.kavt"))), EVKXInstrument);
}

TEST_F(KavtFile, PayloadsAboveTheCapAreRefusedBeforeTheyAreHeld) {
    // A small gzip stream that would unpack to more than the largest device memory.
    const qint64 ram = static_cast<qint64>(kavt::kMaxRam) + 1;
    EXPECT_EQ(read({{"ram_size", ram}, {"container", "gzip"}}), "UNKNOWN ERROR IN KAVT");
    EXPECT_EQ(read({{"ram_size", ram}, {"container", "zip"}}), "UNKNOWN ERROR IN KAVT");
    TKAVTFile f;
    ASSERT_EQ(read({{"ram_size", ram - 1}}, &f), "");
    EXPECT_EQ(f.KAVT_RAM.size(), kavt::kMaxRam);
}

TEST_F(KavtFile, HeaderTextIsInTheWindowsCodePage) {
    TKAVTFile f;
    QString header = kHeader;
    header.replace(QStringLiteral("12.12.2026"), QStringLiteral("Dezember ä"));
    ASSERT_EQ(read({{"header", header}}, &f), "");
    // The non-ASCII date text must come back unchanged, which needs the reader to decode the
    // header in the code page the file is written in.
    EXPECT_EQ(f.KAVT_FileDate, QStringLiteral("Dezember ä"));
}

TEST(KavtBytes, BigEndianLength) {
    // The first byte is the most significant: 3 * 256 + 0xFC = 768 + 252 = 1020.
    EXPECT_EQ(BytesToLongBE(0, 0, 3, 0xFC), 1020u);
    EXPECT_EQ(BytesToLongBE(0x12, 0x34, 0x56, 0x78), 0x12345678u);
}

// ---------------------------------------------------------------------------------------------------------

TEST(KavtDispatchRules, FirstMatchingRuleDecides) {
    using G = TVkxDeviceType_general;
    using W = InstrumentWindow;
    using T = TTollexType;
    // The rules are tried in order and the first match decides, so rule 7 is the fallback with no
    // window and an unknown family. The Tollex cases show the edition taken from the serial's
    // letters ("22GT", "22GN", "22GE", "CH", "AT") or else from the version's fourth character. A
    // version too short to have one gives mm2, and "6006" with a plain serial is marked
    // unsupported.
    const struct {
        const char *s, *v;
        int rule;
        W window;
        G family;
        T tollex;
        bool unsupported;
    } cases[] = {
        {"QJR00001", "27050101", 1, W::R593Klv, G::dtKLV, T::mmUnknown, false},
        {"QJX00001", "27050101", 2, W::KlvZimba, G::dtKLV, T::mmUnknown, false}, // "2705" begins with "27"
        {"21000001", "26010101", 2, W::KlvZimba, G::dtKLV, T::mmUnknown, false},
        {"21000001", "60240105", 2, W::KlvZimba, G::dtKLV, T::mmUnknown, false}, // 6024 whatever the serial
        {"qjr00001", "27050101", 2, W::KlvZimba, G::dtKLV, T::mmUnknown, false}, // case counts
        {"21000001", "60230105", 3, W::Quenda, G::dtQUENDA, T::mmUnknown, false},
        {"48000001", "48010100", 4, W::Mirva, G::dtMIRVA_ETHAN_TEST, T::mmUnknown, false},
        {"25000001", "25010100", 5, W::R593Pelkin, G::dtPELKIN, T::mmUnknown, false},
        {"22GT0001", "60030101", 6, W::Tollex, G::dtTOLLEX, T::mmGT, false},
        {"22GN0001", "60030101", 6, W::Tollex, G::dtTOLLEX, T::mmGTNL, false},
        {"22GE0001", "60050101", 6, W::Tollex, G::dtTOLLEX, T::mmGTEsp, false},
        {"CH220001", "60060101", 6, W::Tollex, G::dtTOLLEX, T::mmCH, false},
        {"AT220001", "60060101", 6, W::Tollex, G::dtTOLLEX, T::mmAT, false},
        {"22000001", "60020101", 6, W::Tollex, G::dtTOLLEX, T::mmNL, false},
        {"22000001", "60060101", 6, W::Tollex, G::dtTOLLEX, T::mmUnknown, true},
        {"22000001", "60010101", 6, W::Tollex, G::dtTOLLEX, T::mm2, false},
        {"22000001", "602", 6, W::Tollex, G::dtTOLLEX, T::mm2, false}, // no fourth character
        {"23050001", "23010100", 7, W::None, G::dtUnknown, T::mmUnknown, false},
        {"", "", 7, W::None, G::dtUnknown, T::mmUnknown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " " + c.v);
        const KavtDispatch d = kavtDispatch(QString::fromLatin1(c.s), QString::fromLatin1(c.v));
        EXPECT_EQ(d.rule, c.rule);
        EXPECT_EQ(d.window, c.window);
        EXPECT_EQ(d.family, c.family);
        EXPECT_EQ(d.tollexType, c.tollex);
        EXPECT_EQ(d.tollexUnsupported, c.unsupported);
    }
}

TEST(StickSerials, OnlyTheFamiliesEditionsAreRead) {
    // Only the three upper-case "22G?" editions count as Tollex stick serials; a plain "22"
    // serial, the lower-case form and the empty string do not.
    for (const char* s : {"22GT0001", "22GN0001", "22GE0001"})
        EXPECT_TRUE(tollexStickSerial(s)) << s;
    for (const char* s : {"22000001", "2305GE01", "22gt0001", ""})
        EXPECT_FALSE(tollexStickSerial(s)) << s;
    EXPECT_TRUE(qp7100StickSerial("QJR00001"));
    EXPECT_FALSE(qp7100StickSerial("DIZ00001"));
}

// ---------------------------------------------------------------------------------------------------------

class VkxFileTest : public ::testing::Test {
protected:
    // Writes the recipe as a .VKX file of the chosen writer and splits what readVkxFile returns.
    // If the read fails, the empty text is still split, so the test reports both failures and goes
    // on.
    VkxSplit split(QJsonObject recipe, VkxWriter writer = VkxWriter::Tollex) {
        recipe[QStringLiteral("kind")] = QStringLiteral("vkx");
        recipe[QStringLiteral("writer")] =
            writer == VkxWriter::Tollex ? QStringLiteral("tollex") : QStringLiteral("qp7100");
        const QString path = dir.filePath(QStringLiteral("f%1.VKX").arg(++count));
        const QString made = instrumenttest::makeFile(path, recipe);
        EXPECT_TRUE(made.isEmpty()) << made.toStdString();
        const std::optional<std::string> bytes = readVkxFile(path);
        EXPECT_TRUE(bytes.has_value());
        return splitVkxFile(bytes.value_or(std::string()), writer);
    }
    QTemporaryDir dir;
    int count = 0;
};

// The fields grow with the revision. From revision 2 the barcode is padded to 40 characters (7 +
// 33), from 3 the tester to 20 (6 + 14), and from 4 the menu name is read with its blanks trimmed;
// below its revision each field stays empty.
TEST_F(VkxFileTest, EveryRevisionGivesItsParts) {
    // 2500 bytes of measured data: two blocks of 1024 and 452 bytes in the device's own read.
    const QJsonObject base{
        {"serial", "22GE0042"}, {"version", "60050133"}, {"start", 0x41000},   {"end", 0x41000 + 2500},
        {"results", 3},         {"barcode", "BC-4711"},  {"tester", "Prüfer"}, {"menu", "  Hausanschluss  "}};
    for (int revision = 1; revision <= 5; ++revision) {
        SCOPED_TRACE(revision);
        QJsonObject recipe = base;
        recipe[QStringLiteral("revision")] = revision;
        const VkxSplit s = split(recipe);
        ASSERT_EQ(s.defect, VkxDefect::None);
        const VkxFile& f = s.file;
        EXPECT_EQ(f.revision, revision);
        EXPECT_EQ(f.serialNo, "22GE0042");
        EXPECT_EQ(f.softwareVersion, "60050133");
        ASSERT_EQ(f.header.size(), 128u);
        // The recipe's 2500 bytes are the end address minus the start, and three results fill 12
        // bytes of results, four each.
        EXPECT_EQ(static_cast<unsigned char>(f.header[0]), 127);
        EXPECT_EQ(f.data.size(), 2500u);
        EXPECT_EQ(static_cast<unsigned char>(f.data[1]), 3 + 7);
        EXPECT_EQ(f.results.size(), 12u);
        EXPECT_EQ(f.barcode, revision >= 2 ? std::string("BC-4711").append(33, ' ') : std::string());
        // The tester's ü is kept as the single byte 0x81 of the file's own code page, not as
        // UTF-8.
        EXPECT_EQ(f.tester, revision >= 3 ? std::string("Pr\x81"
                                                        "fer")
                                                .append(14, ' ')
                                          : std::string());
        EXPECT_EQ(f.menuName, revision >= 4 ? "Hausanschluss" : "");
    }
    // A logger's file: a 20-character post code, no menu name.
    QJsonObject logger = base;
    logger[QStringLiteral("revision")] = 4;
    logger[QStringLiteral("serial")] = QStringLiteral("QJR00001");
    // The logger writer pads the barcode only to 20 characters (7 + 13) and writes no menu name,
    // even at revision 4.
    const VkxSplit s = split(logger, VkxWriter::Qp7100);
    ASSERT_EQ(s.defect, VkxDefect::None);
    EXPECT_EQ(s.file.barcode, std::string("BC-4711").append(13, ' '));
    EXPECT_TRUE(s.file.menuName.empty());
}

TEST_F(VkxFileTest, DamagedFilesSayWhichPartIsWrongAndGiveNothing) {
    const QJsonObject ok{{"revision", 3}, {"start", 0x41000}, {"end", 0x41010}, {"results", 2}};
    // Overrides keys of the sound recipe, so each case differs from ok only in what it names.
    const auto with = [&ok](QJsonObject changes) {
        QJsonObject s = ok;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            s[it.key()] = it.value();
        return s;
    };
    const struct {
        const char* what;
        QJsonObject recipe;
        VkxDefect defect;
    } cases[] = {
        {"empty file", with({{"truncate", 0}}), VkxDefect::InfoBlock},
        {"info block cut", with({{"truncate", 10}}), VkxDefect::InfoBlock},
        {"info block too short to hold the version", with({{"l1", 18}}), VkxDefect::InfoBlock},
        {"info length 0", with({{"l1", 0}}), VkxDefect::InfoBlock},
        {"header block cut", with({{"truncate", 60}}), VkxDefect::HeaderBlock},
        {"header block without the result count", with({{"header_size", 97}}), VkxDefect::HeaderBlock},
        {"end address below the start", with({{"start", 0x41010}, {"end", 0x41000}}), VkxDefect::Parts},
        {"measured data beyond the file", with({{"end", 0x7FFFFFFF}, {"data_size", 16}}), VkxDefect::Parts},
        {"results cut", with({{"truncate", 20 + 128 + 16 + 2 + 5}}), VkxDefect::Parts},
        {"tester cut", with({{"truncate", 20 + 128 + 16 + 2 + 8 + 42 + 10}}), VkxDefect::Parts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VkxSplit s = split(c.recipe);
        EXPECT_EQ(s.defect, c.defect);
        // Whatever part fails, the split gives back no header, no data and no serial, never a
        // partly filled file.
        EXPECT_TRUE(s.file.header.empty() && s.file.data.empty() && s.file.serialNo.empty());
    }
    // The unchanged recipe splits without a defect, so each defect above comes from its case's
    // change alone.
    EXPECT_EQ(split(ok).defect, VkxDefect::None);
    EXPECT_FALSE(readVkxFile(dir.filePath(QStringLiteral("missing.VKX"))).has_value());
}

// ---------------------------------------------------------------------------------------------------------

void touch(const QString& path) {
    // Parent folders are made first, because opening for writing does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // Opening for writing creates the empty file, which is closed when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(StickSearch, FindsFilesOfAnyCaseInSubfoldersAndStopsAtLinkedFolders) {
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/stick");
    for (const char* f :
         {"/A.VKX", "/b.vkx", "/notes.txt", "/sub/C.Vkx", "/sub/deeper/D.VKX", "/sub/x.VKX.bak"})
        touch(root + QLatin1String(f));
    QDir().mkpath(root + QStringLiteral("/folder.VKX"));
    // A named pipe whose name matches the pattern must not be listed.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.VKX")).constData(), 0600), 0);
    // A link back to the stick's root would make the search endless.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/sub/loop")));
    QStringList found;
    SucheDateien(root, QStringLiteral("*.VKX"), true, found);
    // Sorted so that the comparison does not depend on the order within one folder.
    std::sort(found.begin(), found.end());
    // The match ignores case, goes into subfolders and leaves out a folder named like the pattern,
    // the pipe, a name that only contains ".VKX", and everything reached through the link.
    EXPECT_EQ(found, (QStringList{root + "/A.VKX", root + "/b.vkx", root + "/sub/C.Vkx",
                                  root + "/sub/deeper/D.VKX"}));
    // The folder's own files come before those of its subfolders.
    QStringList flat;
    // Not recursive and with a trailing slash, only the root's A.VKX and b.vkx are found.
    SucheDateien(root + QStringLiteral("/"), QStringLiteral("*.VKX"), false, flat);
    EXPECT_EQ(flat.size(), 2);
}

TEST(StickSearch, StartFolderIsTheLastRemovableMount) {
    QTemporaryDir dir;
    const QString media = dir.path() + QStringLiteral("/media"),
                  run = dir.path() + QStringLiteral("/run/media");
    // With no roots on disk there is no start folder, and the result is empty.
    EXPECT_EQ(removableStartFolder({media, run}), QString());
    // A folder straight below a root is no mount of the desktop (a fixed mount point such as cdrom).
    QDir().mkpath(media + QStringLiteral("/cdrom"));
    EXPECT_EQ(removableStartFolder({media, run}), QString());
    // A mount lies two levels below a root; the last one found, in the order of the roots, becomes
    // the start folder.
    for (const char* m : {"/anna/STICK_E", "/anna/STICK_F"})
        QDir().mkpath(media + QLatin1String(m));
    EXPECT_EQ(removableStartFolder({media, run}), media + QStringLiteral("/anna/STICK_F"));
    QDir().mkpath(run + QStringLiteral("/anna/CARD"));
    // The mounts are listed root by root, so the folder under the second root, added last, comes
    // after both of the first root.
    EXPECT_EQ(removableMounts({media, run}),
              (QStringList{media + "/anna/STICK_E", media + "/anna/STICK_F", run + "/anna/CARD"}));
    EXPECT_EQ(removableStartFolder({media, run}), run + QStringLiteral("/anna/CARD"));
}

} // namespace
