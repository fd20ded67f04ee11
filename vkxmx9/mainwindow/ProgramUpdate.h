#pragma once

#include "ProgramVersion.h"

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

// The program's own version (kept with the other program-wide routines).
using ProgramVersion::programVersion;
using ProgramVersion::Version;
using ProgramVersion::versionNumber;
using ProgramVersion::versionText;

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
