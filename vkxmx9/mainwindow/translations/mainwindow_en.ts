<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>FavouritesDialog</name>
    <message>
        <source>Favoriten bearbeiten</source>
        <translation>Edit favourites</translation>
    </message>
    <message>
        <source>&amp;Module</source>
        <translation>&amp;Modules</translation>
    </message>
    <message>
        <source>&amp;Favoriten</source>
        <translation>&amp;Favourites</translation>
    </message>
</context>
<context>
    <name>TFrame_all</name>
    <message>
        <source>Liste</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Wert</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Zusatzdaten</source>
        <translation>Additional data</translation>
    </message>
    <message>
        <source>Benutzerdefinierte Felder</source>
        <translation>User-defined fields</translation>
    </message>
    <message>
        <source>Dokumente</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>Auslesen</source>
        <translation>Readout</translation>
    </message>
    <message>
        <source>Das Auslesen dieser Geräteart ist in dieser Programmversion noch nicht verfügbar.</source>
        <translation>Reading out this kind of device is not available in this program version yet.</translation>
    </message>
    <message>
        <source>IR-Kommunikationsfehler!</source>
        <translation>Error in IR-communication!</translation>
    </message>
    <message>
        <source>Gerät ist kein</source>
        <translation>Device is not a</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Aktuelle Messung und zugehörige Dokumente löschen?</source>
        <translation>Delete current measurement and associated documents?</translation>
    </message>
    <message>
        <source>Tabelleneinstellungen ändern / speichern</source>
        <translation>Change / save table settings</translation>
    </message>
    <message>
        <source>Feldbeschriftung ändern</source>
        <translation>Change field captions</translation>
    </message>
    <message>
        <source>Felder bearbeiten …</source>
        <translation>Edit fields …</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Extras</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Geräte</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>Stammdaten</source>
        <translation>Master data</translation>
    </message>
    <message>
        <source>Favoriten</source>
        <translation>Favourites</translation>
    </message>
    <message>
        <source>Adressen</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <source>Favoriten bearbeiten</source>
        <translation>Edit favourites</translation>
    </message>
    <message>
        <source>Die Favoriten konnten nicht gespeichert werden: </source>
        <translation>The favourites could not be saved: </translation>
    </message>
</context>
</TS>
