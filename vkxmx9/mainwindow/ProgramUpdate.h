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

// Name of the update program in the network update folder, and of its copy that is started.
QString networkUpdateProgram();

// The folder of the user's own that the update program is copied into before it is started
// (<settings folder>/NetworkUpdate): the program folder is not the user's to write on.
QString localUpdateFolder();

// Why the network update program was not made ready to start.
enum class UpdateRefusal {
    None,
    NoFolder,       // no network update folder configured (PATH missing or "ERROR")
    FolderMissing,  // the network update folder cannot be opened (detail: the system's reason)
    FolderWritable, // the folder may be changed by others than its owner, or belongs to another user
    Missing,        // the update program is not in the folder
    NotExecutable,  // it is a link, no regular file, or has no execute permission
    FileWritable,   // it may be changed by others than its owner, or belongs to another user
    TooLarge,       // it is larger than maxProgramBytes
    CopyFailed,     // the copy into the user's folder failed or is not as written (detail: the reason)
};

struct PreparedUpdate {
    UpdateRefusal refusal = UpdateRefusal::None;
    QString program; // the copy to start (refusal None); else the file or folder the refusal is about
    QString detail;  // the system's reason, where there is one
};

// The largest update program copied (an installer of the whole program fits easily).
constexpr qint64 maxProgramBytes = qint64(1) << 30;

// Copies the update program of the network folder into targetFolder (made private to the user, mode 0700)
// and checks the copy that is to be started. Only a program that nobody but its owner, root or this user,
// can change is copied: neither the file nor its folder may be writable by group or others. The source is
// read through the descriptor that was checked; the copy is written beside its final name, made executable
// for its owner only and renamed into place, then opened again and checked (a regular file of this user,
// mode 0700, of the copied size, in a folder only this user can reach) before its path is returned.
PreparedUpdate copyNetworkUpdateProgram(const QString& networkFolder, const QString& targetFolder);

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
