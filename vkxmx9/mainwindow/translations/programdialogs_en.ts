<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TfrmMain</name>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Programm</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Entwurf</source>
        <translation>Design</translation>
    </message>
    <message>
        <source>Firmendaten</source>
        <translation>Company data</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Onlinehilfe</source>
        <translation>Online help</translation>
    </message>
    <message>
        <source>Die Onlinehilfe ist auf diesem System nicht verfügbar.</source>
        <translation>Online help is not available on this system.</translation>
    </message>
    <message>
        <source>Netzwerkupdate</source>
        <translation>Network update</translation>
    </message>
    <message>
        <source>News (Internet)</source>
        <translation>News (internet)</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Es wurden neue Komponenten gefunden. Möchten Sie die neuen Komponenten installieren?</source>
        <translation>New components have been found. Do you want to install the new components?</translation>
    </message>
    <message>
        <source>Kann &quot;NWUpdate.exe&quot; nicht kopieren</source>
        <translation>Can not copy &quot;NWUpdate.exe&quot;</translation>
    </message>
    <message>
        <source>%1 konnte nicht gestartet werden.</source>
        <translation>%1 could not be started.</translation>
    </message>
    <message>
        <source>In MX9NWU.INI ist kein Netzwerk-Update-Ordner eingetragen ([UPDATE] PATH).</source>
        <translation>MX9NWU.INI names no network update folder ([UPDATE] PATH).</translation>
    </message>
    <message>
        <source>Der Netzwerk-Update-Ordner %1 ist nicht erreichbar.</source>
        <translation>The network update folder %1 cannot be reached.</translation>
    </message>
    <message>
        <source>Der Netzwerk-Update-Ordner %1 kann von anderen Benutzern als seinem Eigentümer geändert werden.</source>
        <translation>The network update folder %1 can be changed by users other than its owner.</translation>
    </message>
    <message>
        <source>%1 fehlt.</source>
        <translation>%1 is missing.</translation>
    </message>
    <message>
        <source>%1 ist keine ausführbare Datei.</source>
        <translation>%1 is not an executable file.</translation>
    </message>
    <message>
        <source>%1 kann von anderen Benutzern als seinem Eigentümer geändert werden.</source>
        <translation>%1 can be changed by users other than its owner.</translation>
    </message>
    <message>
        <source>%1 ist größer als %2 MB.</source>
        <translation>%1 is larger than %2 MB.</translation>
    </message>
    <message>
        <source>Die Kopie nach %1 ist misslungen.</source>
        <translation>The copy to %1 failed.</translation>
    </message>
    <message>
        <source>Die Update-Prüfung wurde abgebrochen: das Zertifikat des Update-Servers ist nicht vertrauenswürdig.</source>
        <translation>The update check was stopped: the update server's certificate is not trusted.</translation>
    </message>
    <message>
        <source>Nur https-Adressen werden geöffnet: </source>
        <translation>Only https addresses are opened: </translation>
    </message>
    <message>
        <source>Eine neuere Version der Software ist verfügbar!</source>
        <translation>A newer version of the software is available!</translation>
    </message>
    <message>
        <source>Möchten Sie die neue Version herunterladen?</source>
        <translation>Would you like to download the new version?</translation>
    </message>
    <message>
        <source>Kein Gerät gewählt!</source>
        <translation>No device selected!</translation>
    </message>
</context>
<context>
    <name>TFrame_all</name>
    <message>
        <source>Messungen zusammenführen</source>
        <translation>Merge measurements</translation>
    </message>
    <message>
        <source>GPS</source>
        <translation>GPS</translation>
    </message>
    <message>
        <source>GPS-Track anzeigen</source>
        <translation>Show GPS track</translation>
    </message>
    <message>
        <source>Es können nur 2 Messungen zusammengeführt werden.</source>
        <translation>Only two measurements can be merged.</translation>
    </message>
    <message>
        <source>Gecombineerde beproeving</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Es können nur Messungen mit gleichem PostCode zusammengeführt werden.</source>
        <translation>Only measurements with the same PostCode can be merged.</translation>
    </message>
    <message>
        <source>Startdatum Sterkte- und Dichtheitsbeproeving passen nicht zusammen</source>
        <translation>Start date of Sterkte- and Dichtheitsbeproeving do not fit together.</translation>
    </message>
    <message>
        <source>Die Datei kann nicht geschrieben werden: </source>
        <translation>The file cannot be written: </translation>
    </message>
    <message>
        <source>Keine GPS Daten vorhanden.</source>
        <translation>No GPS data available.</translation>
    </message>
</context>
<context>
    <name>TfrmFirmendaten</name>
    <message>
        <source>Firma</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>Abteilung</source>
        <translation>Department</translation>
    </message>
    <message>
        <source>Nachname</source>
        <translation>Last name</translation>
    </message>
    <message>
        <source>Vorname</source>
        <translation>First name</translation>
    </message>
    <message>
        <source>Zusatz1</source>
        <translation>Extra 1</translation>
    </message>
    <message>
        <source>Zusatz2</source>
        <translation>Extra 2</translation>
    </message>
    <message>
        <source>Zusatz3</source>
        <translation>Extra 3</translation>
    </message>
    <message>
        <source>Straße</source>
        <translation>Street</translation>
    </message>
    <message>
        <source>PLZ</source>
        <translation>Postcode</translation>
    </message>
    <message>
        <source>Ort</source>
        <translation>City</translation>
    </message>
    <message>
        <source>Telefon</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>Fax</source>
        <translation>Fax</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Bild für Berichte</source>
        <translation>Picture for reports</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Die Firmendaten sind nicht mehr vorhanden.</source>
        <translation>The company data no longer exist.</translation>
    </message>
</context>
<context>
    <name>TfrmInfo</name>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Lizenzvereinbarung

Dieses Programm und seine Dokumentation sind urheberrechtlich geschützt. Sie dürfen das Programm zusammen mit den Messgeräten verwenden, für die es geliefert wurde. Das Programm wird ohne Gewähr für seine Eignung zu einem bestimmten Zweck bereitgestellt; für Schäden, die aus seiner Verwendung entstehen, wird im gesetzlich zulässigen Umfang keine Haftung übernommen.</source>
        <translation>Licence agreement

This program and its documentation are protected by copyright. You may use the program together with the measuring instruments it was supplied for. The program is provided without warranty of fitness for a particular purpose; to the extent permitted by law, no liability is accepted for damage arising from its use.</translation>
    </message>
</context>
<context>
    <name>TfrmProgrammeinstellungen</name>
    <message>
        <source>Programmeinstellungen</source>
        <translation>Program settings</translation>
    </message>
    <message>
        <source>News-Seite anzeigen bei Programmstart</source>
        <translation>Show news page at program start</translation>
    </message>
    <message>
        <source>Bei Programmstart nach Updates suchen</source>
        <translation>Check for updates at program start</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbruch</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Die Einstellungen konnten nicht gespeichert werden: </source>
        <translation>The settings could not be saved: </translation>
    </message>
</context>
<context>
    <name>UpdateChecker</name>
    <message>
        <source>Die Update-Adresse ist keine https-Adresse: </source>
        <translation>The update address is not an https address: </translation>
    </message>
    <message>
        <source>Die Antwort des Update-Servers ist nicht lesbar.</source>
        <translation>The update server's answer cannot be read.</translation>
    </message>
</context>
</TS>
