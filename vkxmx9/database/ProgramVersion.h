#pragma once

#include <QString>

#include <optional>

// The program's own version as the build set it.
namespace ProgramVersion {

// Four numbers and the build flags.
struct Version {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    unsigned flags = 0; // 1 debug, 2 pre-release, 8 private build, 32 special build
};
// The program's title, "Valmor GmbH MX9": the main window's caption begins with it and message boxes carry
// it. The desktop is not told it as the application's display name, which it would append to the caption of
// every window (the main window's among them, which then named the program twice).
QString applicationTitle();
// The program's version as the build set it.
Version programVersion();
// "3.2.0.17", followed by " debug", " beta", " private", " special" for the flags set, in that order.
QString versionText(const Version& version);
// The four numbers alone, "3.2.0.17": the program file's version as other programs and servers are told it.
QString fileVersion(const Version& version);
// The version as one number, for comparing with the update server's: the first part as it is, every later
// part as two digits (3.2.0.17 gives 3020017). No value when a later part has more than two digits.
std::optional<int> versionNumber(const Version& version);

} // namespace ProgramVersion
