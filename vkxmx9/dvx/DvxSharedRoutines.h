#pragma once

#include <QString>

// Small routines shared by the DVX data module, the DVX page and the web client.

// Folders the DVX side asks for by name.
enum class KnownFolder {
    PublicDocuments, // the folder the maker's folders lie in (see AppFolders::publicDocumentsFolder)
};

// MD5 digest of the text's UTF-8 bytes as 32 upper-case hexadecimal digits.
QString MD5HexOfText(const QString& text);
// True unless the system reports that no network is reachable; unknown counts as connected.
bool IsInternetConnected();
// The program's version as four numbers, "3.2.0.17".
QString GetOwnFileVersion();
// The folder's path; empty when it cannot be determined.
QString GetKnownFolderPath(KnownFolder folder);
// The folder of temporary files (TMPDIR, else /tmp).
QString TempFolderPath();
// True when "<temporary folder>/<MD5HexOfText(text)>.bin" exists.
bool IsCachedInTemp(const QString& text);

class QDateTime;
// Date and time as the user's locale writes them in full: day, month, four-digit year, hours, minutes and
// seconds ("03.03.2025 14:05:00" in German).
QString DateTimeToStr(const QDateTime& time);
