/*
 * Tests how the program decides about updates. readNetworkUpdate reads MX9NWU.INI from the program
 * folder, and that result together with the start-up switch decides whether the network update is
 * offered or the online check runs instead. The update program is copied into a folder of the
 * user's, and version numbers are formed for comparison. A JSON answer is parsed for this
 * program's offer, and only https addresses may reach the browser.
 */
#include "ProgramUpdate.h"

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ProgramUpdate;

namespace {

// The ASSERT only leaves this helper, so the calling test goes on; the file is flushed and closed
// when f goes out of scope.
void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// The network update: MX9NWU.INI beside the program names the folder and the installed number; update.ini in
// the folder names the offered one. The start-up switch suppresses the question and the online check alike.
TEST(NetworkUpdate, QuestionAndOnlineCheckByConfiguration) {
    struct Case {
        const char* name;
        const char* nwuIni;    // nullptr: no MX9NWU.INI
        const char* updateIni; // nullptr: no update.ini
        bool checkSwitch;
        // configured tells whether MX9NWU.INI exists, asked whether the network update is offered,
        // and online whether the online check should run.
        bool configured;
        bool asked;
        bool online;
    };
    // The question comes only with the switch on, a folder named and update.ini offering more than
    // LASTVERSION; a missing LASTVERSION reads as 0, so 1 is newer. Section and key names ignore
    // case. The online check runs only with the switch on and no folder configured, even when
    // MX9NWU.INI exists.
    const Case cases[] = {
        {"newer offered", "[UPDATE]\r\nPATH=%1\r\nLASTVERSION=5\r\n", "[Update]\r\nVersion=6\r\n", true, true,
         true, false},
        {"same offered", "[UPDATE]\r\nPATH=%1\r\nLASTVERSION=5\r\n", "[UPDATE]\r\nVERSION=5\r\n", true, true,
         false, false},
        {"older offered", "[UPDATE]\r\nPATH=%1\r\nLASTVERSION=5\r\n", "[UPDATE]\r\nVERSION=4\r\n", true, true,
         false, false},
        {"switch off", "[UPDATE]\r\nPATH=%1\r\nLASTVERSION=5\r\n", "[UPDATE]\r\nVERSION=6\r\n", false, true,
         false, false},
        {"no last version", "[UPDATE]\r\nPATH=%1\r\n", "[UPDATE]\r\nVERSION=1\r\n", true, true, true, false},
        {"no update.ini", "[UPDATE]\r\nPATH=%1\r\nLASTVERSION=5\r\n", nullptr, true, true, false, false},
        {"no path", "[UPDATE]\r\nLASTVERSION=5\r\n", "[UPDATE]\r\nVERSION=6\r\n", true, true, false, true},
        {"no MX9NWU.INI", nullptr, "[UPDATE]\r\nVERSION=6\r\n", true, false, false, true},
        {"no MX9NWU.INI, switch off", nullptr, nullptr, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir program;
        QTemporaryDir share;
        if (c.nwuIni)
            writeFile(
                QDir(program.path()).filePath("MX9NWU.INI"),
                QString::fromLatin1(c.nwuIni).replace(QStringLiteral("%1"), share.path()).toLocal8Bit());
        if (c.updateIni)
            writeFile(QDir(share.path()).filePath("update.ini"), c.updateIni);
        const NetworkUpdate update = readNetworkUpdate(program.path());
        EXPECT_EQ(update.configured, c.configured);
        EXPECT_EQ(networkUpdateOffered(update, c.checkSwitch), c.asked);
        EXPECT_EQ(onlineCheckWanted(update, c.checkSwitch), c.online);
    }
}

TEST(NetworkUpdate, MissingPathReadsAsError) {
    QTemporaryDir program;
    writeFile(QDir(program.path()).filePath("MX9NWU.INI"), "[UPDATE]\r\n");
    // A missing PATH reads as the folder "ERROR", which hasUpdateFolder rejects; copying from
    // "ERROR" is refused as NoFolder below.
    const NetworkUpdate update = readNetworkUpdate(program.path());
    EXPECT_TRUE(update.configured);
    EXPECT_EQ(update.folder, QStringLiteral("ERROR"));
    EXPECT_EQ(update.lastVersion, 0);
    EXPECT_FALSE(hasUpdateFolder(update));
}

// The update program's copy: an older copy in the user's folder is replaced in one step by the new one, which
// only its owner may change or run; a program above the size limit is not read, a folder that cannot be
// reached is named with the system's reason.
TEST(NetworkUpdate, CopyReplacesOlderCopyAndRefusesOversizedPrograms) {
    QTemporaryDir share;
    QTemporaryDir user;
    const QString target = QDir(user.path()).filePath("NetworkUpdate");
    const QString source = QDir(share.path()).filePath("NWUpdate.exe");
    writeFile(source, "#!/bin/sh\nexit 0\n");
    ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QDir().mkpath(target));
    writeFile(QDir(target).filePath("NWUpdate.exe"), "old update program");
    // The old copy is readable and runnable by group and others (0x0055) and must not keep these
    // rights.
    ASSERT_TRUE(
        QFile::setPermissions(QDir(target).filePath("NWUpdate.exe"), QFileDevice::Permissions(0x7755)));

    const PreparedUpdate copied = copyNetworkUpdateProgram(share.path(), target);
    ASSERT_EQ(copied.refusal, UpdateRefusal::None) << copied.detail.toStdString();
    EXPECT_EQ(copied.program, QDir(target).filePath("NWUpdate.exe"));
    QFile copy(copied.program);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("#!/bin/sh\nexit 0\n"));
    // The mask keeps the owner's and others' bits, so the copy must carry exactly read, write and
    // run for the owner.
    EXPECT_EQ(copy.permissions() & QFileDevice::Permissions(0x7077),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder of the copy was opened to others: it is made the user's alone.
    EXPECT_EQ(QFileInfo(target).permissions() & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
    // No other file, hidden ones included, is left beside the copy.
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{"NWUpdate.exe"});

    // Larger than the limit (a sparse file): refused before a byte is read, the older copy kept.
    QFile big(source);
    // The resize makes the source one byte larger than maxProgramBytes.
    ASSERT_TRUE(big.resize(maxProgramBytes + 1));
    const PreparedUpdate large = copyNetworkUpdateProgram(share.path(), target);
    EXPECT_EQ(large.refusal, UpdateRefusal::TooLarge);
    EXPECT_EQ(large.program, source);
    // The older copy keeps its 17 bytes: sizeof counts the terminating zero, hence the minus one.
    EXPECT_EQ(QFileInfo(copied.program).size(), qint64(sizeof "#!/bin/sh\nexit 0\n" - 1));

    const PreparedUpdate gone = copyNetworkUpdateProgram(share.path() + "/missing", target);
    EXPECT_EQ(gone.refusal, UpdateRefusal::FolderMissing);
    // The refusal carries the system's reason as text.
    EXPECT_FALSE(gone.detail.isEmpty());
    EXPECT_EQ(copyNetworkUpdateProgram("ERROR", target).refusal, UpdateRefusal::NoFolder);
}

TEST(ProgramVersion, TextAndNumber) {
    struct Case {
        Version version;
        const char* text;
        int number; // -1: none
    };
    const Case cases[] = {
        {{3, 2, 0, 17, 0}, "3.2.0.17", 3020017},
        {{3, 2, 0, 17, 2}, "3.2.0.17 beta", 3020017},
        {{1, 2, 3, 4, 1 | 2 | 8 | 32}, "1.2.3.4 debug beta private special", 1020304},
        {{3, 2, 0, 117, 0}, "3.2.0.117", -1},
        {{3, 100, 0, 0, 0}, "3.100.0.0", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(versionText(c.version), QString::fromLatin1(c.text));
        const std::optional<int> n = versionNumber(c.version);
        EXPECT_EQ(n.value_or(-1), c.number) << c.text;
    }
    // The build's own version is usable for the update check.
    EXPECT_TRUE(versionNumber(programVersion()).has_value());
}

TEST(UpdateAnswer, MemberOfThisProgram) {
    const QByteArray answer = R"({"Other": {"version": 9999999, "file": "https://x.example/o"},
                                  "MX9": {"version": 3020018, "file": "https://dl.example/mx9.deb", "md5": "00"}})";
    // The member is picked by the program's name, and keys other than version and file are
    // ignored.
    const std::optional<UpdateOffer> offer = parseUpdateAnswer(answer, QStringLiteral("MX9"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, 3020018);
    EXPECT_EQ(offer->file, QStringLiteral("https://dl.example/mx9.deb"));

    // Refused: no object, no member of this name, a member that is not an object, a missing file,
    // or a version that is missing, a string, a fraction or negative.
    for (const char* bad :
         {"", "[]", "not json", R"({"Other": {"version": 1, "file": "x"}})",
          R"({"MX9": {"file": "https://x"}})", R"({"MX9": {"version": "3020018", "file": "x"}})",
          R"({"MX9": {"version": 1.5, "file": "x"}})", R"({"MX9": {"version": -1, "file": "x"}})",
          R"({"MX9": {"version": 3020018}})", R"({"MX9": 3020018})"})
        EXPECT_FALSE(parseUpdateAnswer(bad, QStringLiteral("MX9"))) << bad;
}

TEST(UpdateAnswer, OnlyHttpsAddressesReachTheBrowser) {
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://dl.example/mx9.deb", true},
        {"HTTPS://dl.example/x", true},
        {"http://dl.example/mx9.deb", false},
        {"file:///usr/bin/xterm", false},
        {"/tmp/setup.sh", false},
        {"ftp://dl.example/x", false},
        {"https:///no-host", false},
        {"https://user:pw@dl.example/x", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isBrowserAddress(QUrl(QString::fromLatin1(c.url))), c.accepted) << c.url;
}
