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
// The cached copy of a downloaded file: "<MD5HexOfText(text)>.bin" in the program's private cache folder
// (~/.cache/VKXMX9, mode 0700); empty when there is no such folder.
QString CachedFilePath(const QString& text);
// True when the cached copy is there and can be trusted: a regular file (not a link) of this user that no one
// else may write, neither empty nor larger than any download.
bool IsCachedInTemp(const QString& text);

class QDateTime;
// Date and time as the user's locale writes them in full: day, month, four-digit year, hours, minutes and
// seconds ("03.03.2025 14:05:00" in German).
QString DateTimeToStr(const QDateTime& time);
