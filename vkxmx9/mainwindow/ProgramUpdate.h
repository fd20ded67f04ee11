#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Widget-free rules of the program's update paths: the network update folder named beside the program, the
// program's own version number and the answer of the update server.
namespace ProgramUpdate {

// The network update as configured by MX9NWU.INI in the program folder. Without that file the network update
// is off: the menu entry stays hidden and the folder empty.
struct NetworkUpdate {
    bool configured = false; // MX9NWU.INI exists
    QString folder;          // [UPDATE] PATH, "ERROR" when the key is missing
    int lastVersion = 0;     // [UPDATE] LASTVERSION
};
NetworkUpdate readNetworkUpdate(const QString& programFolder);

// True when the network update folder is usable (configured and not "ERROR").
bool hasUpdateFolder(const NetworkUpdate& update);

// True when the network folder offers a newer update than the one installed here ([UPDATE] VERSION of its
// update.ini above LASTVERSION); only asked when the start-up update switch is on.
bool networkUpdateOffered(const NetworkUpdate& update, bool checkSwitch);

// The online check runs at start only without a usable network update folder and with the switch on.
bool onlineCheckWanted(const NetworkUpdate& update, bool checkSwitch);

// Name of the update program in the network update folder.
QString networkUpdateProgram();

// The program's own version: four numbers and the build flags.
struct Version {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    unsigned flags = 0; // 1 debug, 2 pre-release, 8 private build, 32 special build
};
// The program's version as the build set it.
Version programVersion();
// "3.2.0.17", followed by " debug", " beta", " private", " special" for the flags set, in that order.
QString versionText(const Version& version);
// The version as one number, for comparing with the server's: the first part as it is, every later part as
// two digits (3.2.0.17 gives 3020017). No value when a later part has more than two digits.
std::optional<int> versionNumber(const Version& version);

// This program's entry in the update server's answer: a JSON object keyed by software name whose member holds
// "version" (a number in the form of versionNumber), "file" (the address of the new version) and "md5".
struct UpdateOffer {
    int version = 0;
    QString file;
};
// No value when the answer is no JSON object or has no usable member for softwareName.
std::optional<UpdateOffer> parseUpdateAnswer(const QByteArray& answer, const QString& softwareName);

// An address the program hands to the desktop's browser: only https with a host, nothing local, nothing to
// run.
bool isBrowserAddress(const QUrl& url);

} // namespace ProgramUpdate
