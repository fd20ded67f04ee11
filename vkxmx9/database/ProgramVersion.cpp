/*
 * Builds the program's title and version texts from the version macros the build defines, falling
 * back to zeros and no flags when the build sets none.
 */
#include "ProgramVersion.h"

#ifndef MX9_VERSION_MAJOR
#define MX9_VERSION_MAJOR 0
#define MX9_VERSION_MINOR 0
#define MX9_VERSION_RELEASE 0
#define MX9_VERSION_BUILD 0
#endif
#ifndef MX9_VERSION_FLAGS
#define MX9_VERSION_FLAGS 0
#endif

namespace ProgramVersion {

QString applicationTitle() {
    return QStringLiteral("Valmor GmbH MX9");
}

Version programVersion() {
    return {MX9_VERSION_MAJOR, MX9_VERSION_MINOR, MX9_VERSION_RELEASE, MX9_VERSION_BUILD, MX9_VERSION_FLAGS};
}

QString fileVersion(const Version& version) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.release)
        .arg(version.build);
}

QString versionText(const Version& version) {
    QString text = fileVersion(version);
    const struct {
        unsigned flag;
        const char* suffix;
    } suffixes[] = {{1, " debug"}, {2, " beta"}, {8, " private"}, {32, " special"}};
    for (const auto& s : suffixes)
        if (version.flags & s.flag)
            text += QLatin1String(s.suffix);
    return text;
}

std::optional<int> versionNumber(const Version& version) {
    for (const int part : {version.minor, version.release, version.build})
        if (part < 0 || part > 99)
            return std::nullopt;
    // Capping the first part at 2000 keeps the result within int: 2000 with three parts of 99
    // gives 2000999999, below the int maximum of 2147483647.
    if (version.major < 0 || version.major > 2000)
        return std::nullopt;
    return ((version.major * 100 + version.minor) * 100 + version.release) * 100 + version.build;
}

} // namespace ProgramVersion
