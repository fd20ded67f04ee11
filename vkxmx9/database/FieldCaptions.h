#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class TfrmDatenModul;

// Field captions: the display labels of the fields of Data, Documents and Addresses, kept in table Design as
// rows named device key + "_FIELDS", device key + "_FIELDS_DOK" and "Adressen_FIELDS", whose Data blob holds
// one line per field: field name, "=", caption.
namespace FieldCaptions {

// Caption files hold a line per field; anything this large is not one.
inline constexpr qint64 MaxCaptionFileSize = 4 * 1024 * 1024;

using Entry = std::pair<QString, QString>; // field name, caption

// Caption blob: UTF-8 with byte-order mark, every line ending with CR LF. Nothing is lost whatever the
// language of the captions.
QByteArray encode(const QList<Entry>& entries);
QByteArray encodeLines(const QStringList& lines);

// A caption file's bytes as they are kept: its encoding unchanged, every line ending with CR LF.
QByteArray withCrLfLines(const QByteArray& bytes);

// Lines of a caption text as (field name, caption), split at the first "="; lines without "=" are skipped.
QList<Entry> parseLines(const QString& text);
// The label of a field without a caption: the name the user gave a user-defined column ("Zaehlernummer" of
// "_all_Zaehlernummer", the column name being "_", device key, "_", name), else the field name.
QString defaultLabel(const QString& fieldName);
// Display label of each of the fields from caption lines: the first line of a field decides; a non-empty
// caption becomes its label, an empty one (or none) leaves the default label. Lines of other names are
// ignored.
QHash<QString, QString> displayLabels(const QList<Entry>& lines, const QStringList& fields);

// The language captions are shown in: "de" (the captions as stored) or the code of a language whose caption
// files the program ships in its folder "translations/captions_<code>".
void setLanguage(const QString& code);
// The stored caption lines of a Design row as they are shown in the current language: a caption the user
// left as the program's German caption file of the row gives it is shown as that language's file gives it;
// a caption the user changed stays as written.
QList<Entry> shownInLanguage(const QString& rowName, QList<Entry> lines);

// Data blob of the Design row with exactly this name (the first when several have it; MySQL's comparison
// without case is not relied on); no value when there is none. Failures throw DatabaseError.
std::optional<QByteArray> readRow(const QSqlDatabase& db, const QString& rowName);
// Caption lines of the Design row with exactly this name; no value when there is none. Failures throw
// DatabaseError.
std::optional<QList<Entry>> readLines(const QSqlDatabase& db, const QString& rowName);
// Stores the blob in the Design row with exactly this name, or appends such a row (its ID given by the
// database). Failures throw DatabaseError.
void writeRow(const QSqlDatabase& db, const QString& rowName, const QByteArray& data);

// The caption rows a new database gets from the caption files "*.CDT" of a folder, in the order of their
// names: each file gives the row named after it (the file name without its last four characters, then
// "_FIELDS"; Adressen.CDT gives "Adressen_FIELDS") holding the file's text, its encoding unchanged and every
// line ending with CR LF. Failures throw DatabaseError.
QList<std::pair<QString, QByteArray>> shippedRows(const QString& folder);

// Gives a server database the caption rows of the folder's files that it lacks (no row of exactly that
// name), in one transaction; rows it has stay as they are, whatever they hold, and a database that lacks none
// is only read. Installations that start together on one server add each row once: each waits for the one
// before to finish and sees its rows. The number of rows added; failures throw DatabaseError and add nothing.
int addMissingServerRows(const QSqlDatabase& db, const QString& folder);

} // namespace FieldCaptions

// What the field-caption editor does, without its window. Tabelle is the table's component name ("Daten",
// "Dokumente" or "Adressen").
class FieldCaptionEditor {
public:
    FieldCaptionEditor(TfrmDatenModul& dm, QString tabelle);

    const QString& Tabelle() const { return m_tabelle; }
    const QString& Device() const { return m_device; }
    const QString& Zusatz() const { return m_zusatz; }
    // Device + "_FIELDS" + Zusatz.
    QString rowName() const;

    // One entry per field in field order: its name and current display label.
    QList<FieldCaptions::Entry> currentCaptions() const;
    // Stores the entries (all of them, empty captions included) in the dialog's row.
    void save(const QList<FieldCaptions::Entry>& entries) const;
    // Imports a caption file into the row named after the file (its name without the last four characters,
    // then "_FIELDS") and returns the refilled list: each field of the edited table with the file's caption
    // where the file gives a non-empty one, else the field name. Failures throw DatabaseError.
    QList<FieldCaptions::Entry> importFile(const QString& path) const;

private:
    TfrmDatenModul& m_dm;
    QString m_tabelle;
    QString m_device;
    QString m_zusatz;
};
