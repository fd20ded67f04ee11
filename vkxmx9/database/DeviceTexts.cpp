/*
 * Translates the fault texts thrown by the device layers, one line at a time. A table pairs each
 * text as thrown with its source text for the translation files. Texts holding %n markers are
 * turned once into anchored patterns. deviceText splits the input at line breaks and passes each
 * line to line(). line() first looks for an exact match, then tries the patterns in table order,
 * and fills the translated text's markers with the captured parts, each of which goes through
 * line() again up to a fixed depth.
 */
#include "DeviceTexts.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// QT_TRANSLATE_NOOP only marks the text for the translation tools and expands to the text itself,
// so the table holds the plain strings; entries written without DT are lookup keys only and never
// reach the translation files.
#define DT(text) QT_TRANSLATE_NOOP("DeviceTexts", text)

// A text as a layer throws it, and its German source text for the translation files (null: the same).
struct Known {
    // Compared byte for byte (after UTF-8 decoding) against a whole line, so it must match the
    // layer's text exactly, including its spelling.
    const char* thrown;
    // When null, thrown also serves as the translation source, so it must then be wrapped in DT to
    // be translated at all.
    const char* source = nullptr;
};

// Order matters for texts with parts: patterns are tried in this order and the first match wins,
// so "9Device: \"X\" not found" becomes "Gerät \"X\" nicht gefunden" through the 9Device entry and
// never reaches the later %1Device entry.
const Known kKnown[] = {
    // Transport of the older devices: conversions, memory ranges, files.
    {DT("'%1' ist kein gültiges %2")},
    {DT("Zeitformat")},
    {DT("Datum")},
    {DT("%1 ist kein gültiges Datum")},
    {DT("'%1' ist kein gültiger ganzzahliger Wert")},
    {DT("Kopfdatensatz unvollständig")},
    {DT("Keine weiteren Daten: %1 Bytes Messdaten liegen außerhalb des Speichers")},
    {DT("Keine weiteren Daten: %1 Bytes ab %2 liegen außerhalb des Speichers")},
    {DT("Faktoren liegen außerhalb des Kopfdatensatzes")},
    {DT("Datei kann nicht geöffnet werden: %1")},
    {DT("Datei kann nicht geschrieben werden: %1")},
    {DT("Zu wenige Bytes für die Umwandlung: %1 statt %2")},
    {DT("Adresse außerhalb des Speichers")},
    {DT("Entpackte Messdaten zu groß")},
    {DT("JPEG-Bild kann nicht gelesen werden: %1")},
    {DT("Bitmap kann nicht geschrieben werden: %1")},
    {DT("Speicherabbild größer als der Adressraum")},
    // The thrown form of the two texts below stays German (half German) as the transport throws it.
    {"Device mit der SerienNr: \"%1\" not found", DT("Gerät mit der Seriennummer \"%1\" nicht gefunden")},
    {"9Device: \"%1\" not found", DT("Gerät \"%1\" nicht gefunden")},
    {"%1Device: \"%2\" not found", DT("Gerät \"%2\" nicht gefunden (%1)")},
    {DT("Fehler in Länge")},
    {DT("Handle ungültig")},
    {DT("Fehler beim senden über \"%1\"! Fehlercode: %2")},
    // The names of the failed system calls stay as they are.
    {DT("WriteFileError1")},
    {DT("WriteFileError2")},
    {DT("ClearCommError")},
    {DT("ReadFileError")},
    {"Set Baudrate Faild!", DT("Baudrate konnte nicht gesetzt werden!")},
    {"Set buzzer Faild!", DT("Summer konnte nicht geschaltet werden!")},
    // Decoders of the measurement memories.
    {DT("kein Endekennzeichen vor dem Speicheranfang")},
    {DT("Ergebnisse außerhalb des Speichers")},
    {DT("Ergebnisse unterhalb des Speichers")},
    {DT("Messdaten unterhalb des Speichers")},
    {DT("Temperaturtest: mehr als 16 Fühler")},
    {DT("Name außerhalb des EEPROM-Abbilds")},
    {DT("Kanalliste ist leer")},
    {DT("Kanalliste reicht über AD15 hinaus")},
    {DT("Kopfdatensatz ist kürzer als 128 Bytes")},
    {DT("mehr als 80 Ergebnisfelder")},
    {DT("Messung %1: %2. Das Auslesen endet hier.")},
    // DVX binding: the device library's connection and its files.
    {"List index out of bounds (%1)", DT("Listenindex außerhalb des Bereichs (%1)")},
    {"Stream read error", DT("Fehler beim Lesen des Datenstroms")},
    {"Stream write error", DT("Fehler beim Schreiben des Datenstroms")},
    {"Nesting deeper than %1 levels", DT("Verschachtelung tiefer als %1 Ebenen")},
    {"Nesting too deep", DT("Verschachtelung zu tief")},
    {"Expected bytes or string for map key", DT("Schlüssel einer Zuordnung ist weder Bytes noch Text")},
    {"Can't read to a non nil object", DT("Lesen in ein nicht leeres Objekt nicht möglich")},
    {"Unknown prefix \\x%1", DT("Unbekanntes Präfix \\x%1")},
    {"'%1' is not a valid integer value", DT("'%1' ist kein gültiger ganzzahliger Wert")},
    {"'%1' holds no integer value", DT("'%1' enthält keinen ganzzahligen Wert")},
    {"no event descriptor for the connection", DT("kein Ereignis-Deskriptor für die Verbindung")},
    {"Headerversion of LibDVX invalide", DT("Header-Version der LibDVX ungültig")},
    {DT("Kommunikationshandle konnte nicht erstellt werden!")},
    {"Incorrect devmode, only reset and service-reset are possible!",
     DT("Falscher Gerätemodus, nur Reset und Service-Reset sind möglich!")},
    {"Reinitialization faild!", DT("Neuinitialisierung fehlgeschlagen!")},
    {"Disconnect bluetooth faild", DT("Trennen der Bluetooth-Verbindung fehlgeschlagen")},
    {"Reconnect Bluetooth faild!", DT("Wiederverbinden über Bluetooth fehlgeschlagen!")},
    {"no switch '%1'", DT("kein Schalter '%1'")},
    {"measurement directory entry is not [name, size]",
     DT("Eintrag des Messungsverzeichnisses ist nicht [Name, Größe]")},
    {"Save Config faild!", DT("Speichern der Konfiguration fehlgeschlagen!")},
    {DT("Schließen der Bluetooth Verbindung fehlgeschlagen!")},
    {"Unexpected end of the measurement texts", DT("Unerwartetes Ende der Messungstexte")},
    {"Time out of range", DT("Zeit außerhalb des Bereichs")},
    {"Duplicate header id %1", DT("Kopfdaten-ID %1 doppelt")},
    {"Duplicate channel %1", DT("Kanal %1 doppelt")},
    {DT("Eintrag nicht gefunden")},
    {"'%1' is not a valid date", DT("'%1' ist kein gültiges Datum")},
    {"'%1' is not a valid time", DT("'%1' ist keine gültige Uhrzeit")},
    {"Resultfieldparser, enum datatype not implemented",
     DT("Ergebnisfeld: Aufzählungs-Datentyp nicht umgesetzt")},
    {"Invalid variant type conversion", DT("Ungültige Typumwandlung")},
};

#undef DT

QString translated(const Known& k) {
    // Without an installed translation for the context, translate returns the source text, so
    // untranslated entries still show their German source or the thrown text.
    return QCoreApplication::translate("DeviceTexts", k.source ? k.source : k.thrown);
}

// A known text with variable parts as a pattern over a whole line, and the order of its parts.
struct Pattern {
    // Points into kKnown, which is static, so the pointer stays valid for the life of the cached
    // list.
    const Known* known;
    QRegularExpression re;
    // Example: "Fehler beim senden über \"%1\"! Fehlercode: %2" gives parts [1, 2]; a text using
    // %2 before %1 would give [2, 1].
    QList<int> parts; // the number n of "%n" of each captured group
};

const QList<Pattern>& patterns() {
    // Built once on first use and kept; a function-local static is initialised a single time even
    // when several threads call it first.
    static const QList<Pattern> list = [] {
        QList<Pattern> out;
        static const QRegularExpression marker(QStringLiteral("%([1-9])"));
        for (const Known& k : kKnown) {
            const QString thrown = QString::fromUtf8(k.thrown);
            // Entries without markers get no pattern; line() matches them by exact comparison
            // only.
            if (!thrown.contains(marker))
                continue;
            Pattern p{&k, {}, {}};
            QString re = QStringLiteral("^");
            qsizetype at = 0;
            for (auto it = marker.globalMatch(thrown); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                // Literal pieces between markers are escaped so that quotes, dots or brackets in a
                // text match only themselves; each marker becomes a lazy group.
                re += QRegularExpression::escape(thrown.mid(at, m.capturedStart() - at)) +
                      QStringLiteral("(.*?)");
                p.parts << m.captured(1).toInt();
                at = m.capturedEnd();
            }
            // Anchoring both ends makes the pattern match only a whole line, and the lazy groups
            // then take the shortest parts that still let the rest of the line match.
            re += QRegularExpression::escape(thrown.mid(at)) + QStringLiteral("$");
            p.re = QRegularExpression(re, QRegularExpression::DotMatchesEverythingOption);
            out << p;
        }
        return out;
    }();
    return list;
}

QString line(const QString& text, int depth) {
    // Empty lines stay empty, and the depth limit stops the recursion through captured parts after
    // three levels of nesting, returning the part untranslated.
    if (text.isEmpty() || depth > 3)
        return text;
    // Exact matches are tried before any pattern, so a marker-free text is never caught by a
    // pattern whose parts could swallow it.
    for (const Known& k : kKnown)
        if (text == QString::fromUtf8(k.thrown))
            return translated(k);
    for (const Pattern& p : patterns()) {
        const QRegularExpressionMatch m = p.re.match(text);
        if (!m.hasMatch())
            continue;
        // The parts are put in one pass, so that a part holding "%1" is not filled in again.
        const QString target = translated(*p.known);
        QString out;
        static const QRegularExpression marker(QStringLiteral("%([1-9])"));
        qsizetype at = 0;
        for (auto it = marker.globalMatch(target); it.hasNext();) {
            const QRegularExpressionMatch t = it.next();
            out += target.mid(at, t.capturedStart() - at);
            // The translated text may order or omit markers differently from the thrown one; parts
            // maps each %n back to its capture group, and a %n with no group is copied as it
            // stands.
            const int group = p.parts.indexOf(t.captured(1).toInt());
            // Each captured part is itself looked up, so "Messung 3: Kanalliste ist leer. Das
            // Auslesen endet hier." also translates the inner fault text.
            out += group < 0 ? t.captured(0) : line(m.captured(group + 1), depth + 1);
            at = t.capturedEnd();
        }
        return out + target.mid(at);
    }
    // No exact or pattern match: the line is returned as thrown.
    return text;
}

} // namespace

QString deviceText(const QString& text) {
    QString out;
    qsizetype start = 0;
    // Each line is translated alone; a run of \r and \n characters between lines is copied
    // unchanged, so "A\r\nB" gives line("A") + "\r\n" + line("B") and empty lines are never passed
    // to line(). An empty text gives an empty result.
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        out += line(text.mid(start, end - start), 0);
        while (end < text.size() && (text[end] == u'\r' || text[end] == u'\n'))
            out += text[end++];
        start = end;
    }
    return out;
}
