#pragma once

#include <QString>

// Where the program keeps its files.
//  - Settings folder: $MX9_DATA_ROOT/ValmorGmbH/MX9_Version3 when MX9_DATA_ROOT is set, else
//    ValmorGmbH/MX9_Version3 below the user's generic data folder (~/.local/share). Created with mode 0700.
//  - Program folder: the folder of the files the program expects beside it (SET.INI template, *.CDT caption
//    files, templates, translations). In a build tree (or a program unpacked into one folder) that is the
//    folder of the running executable; an installed program keeps them in its data folder
//    (<prefix>/share/vkxmx9 beside <prefix>/bin).
namespace AppFolders {

// The folder the maker's folders lie in (the settings folder's "ValmorGmbH" and its siblings):
// $MX9_DATA_ROOT when set, else the user's generic data folder. No trailing separator; not created.
QString publicDocumentsFolder();

// Settings folder path (no trailing separator); does not create it.
QString settingsFolder();

// Creates the settings folder and its missing parents (each new folder mode 0700). False when it cannot be
// created.
bool ensureSettingsFolder();

// Creates a folder and its missing parents with mode 0700 for every folder it makes.
bool makePrivatePath(const QString& path);

// A folder only this user can reach: an existing directory (not a link) of the effective user without any
// access for group or others. With repair, such access is taken away first when the folder is the user's.
bool isPrivateFolder(const QString& path, bool repair = false);

// The program's cache folder below the user's cache folder (~/.cache/VKXMX9), created with mode 0700 and
// checked with isPrivateFolder; empty when no such folder can be had.
QString privateCacheFolder();

// The program folder: the executable's folder when the SET.INI template lies there, else the installed data
// folder when that holds it, else the executable's folder.
QString programFolder();

// Folder of the running executable (where the other programs of the system, such as the converter, lie).
QString executableFolder();

// Full path of a file in the program folder.
QString programFile(const QString& name);

} // namespace AppFolders
