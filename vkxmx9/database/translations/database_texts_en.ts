<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>AddressImport</name>
    <message>
        <source>Die Datenquelle %1 konnte nicht gelesen werden: %2</source>
        <translation>The data source %1 could not be read: %2</translation>
    </message>
    <message>
        <source>Die Datenquelle %1 konnte nicht geöffnet werden: %2</source>
        <translation>The data source %1 could not be opened: %2</translation>
    </message>
    <message>
        <source>der ODBC-Treiber von Qt (libqt6sql6-odbc) ist nicht installiert.</source>
        <translation>Qt's ODBC driver (libqt6sql6-odbc) is not installed.</translation>
    </message>
    <message>
        <source>Der Name der Tabelle %1 der Datenquelle %2 wird nicht unterstützt.</source>
        <translation>The name of the table %1 of the data source %2 is not supported.</translation>
    </message>
    <message>
        <source>Die Tabelle %1 der Datenquelle %2 konnte nicht gelesen werden: %3</source>
        <translation>The table %1 of the data source %2 could not be read: %3</translation>
    </message>
    <message>
        <source>Der Dateikopf ist länger als die Datei.</source>
        <translation>The file header is longer than the file.</translation>
    </message>
    <message>
        <source>Die Zahl der Felder passt nicht zum Dateikopf.</source>
        <translation>The number of fields does not match the file header.</translation>
    </message>
    <message>
        <source>Ein Datensatz ist größer als ein Block.</source>
        <translation>A record is larger than a block.</translation>
    </message>
    <message>
        <source>Die Version der Tabelle ist unbekannt.</source>
        <translation>The table&apos;s version is unknown.</translation>
    </message>
    <message>
        <source>Ein Feld ist von unbekanntem Typ oder ohne Länge.</source>
        <translation>A field is of an unknown type or without length.</translation>
    </message>
    <message>
        <source>Die Angabe zur Verschlüsselung passt nicht zur Version der Tabelle.</source>
        <translation>The encryption field does not fit the table&apos;s version.</translation>
    </message>
    <message>
        <source>Der Dateikopf zählt mehr Datensätze, als die Datei enthält.</source>
        <translation>The file header counts more records than the file holds.</translation>
    </message>
    <message>
        <source>Die Kette der Datenblöcke ist unterbrochen.</source>
        <translation>The chain of data blocks is broken.</translation>
    </message>
    <message>
        <source>Der Dateikopf passt nicht zur Datei.</source>
        <translation>The file header does not match the file.</translation>
    </message>
    <message>
        <source>Die Beschreibung der Spalte %1 ist ungültig.</source>
        <translation>The description of column %1 is invalid.</translation>
    </message>
    <message>
        <source>Die Spalte &quot;%1&quot; hat einen unbekannten Typ (%2).</source>
        <translation>Column &quot;%1&quot; has an unknown type (%2).</translation>
    </message>
    <message>
        <source>Zeile %1, Spalte &quot;%2&quot; enthält keinen gültigen Wert.</source>
        <translation>Row %1, column &quot;%2&quot; holds no valid value.</translation>
    </message>
    <message>
        <source>Die Memodatei %1 fehlt oder ist beschädigt.</source>
        <translation>The memo file %1 is missing or damaged.</translation>
    </message>
    <message>
        <source>Abgebrochen.</source>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <source>Die Datei %1 konnte nicht gelesen werden: %2</source>
        <translation>The file %1 could not be read: %2</translation>
    </message>
    <message>
        <source>der Leser wurde beendet (Speichergrenze von %1 MB).</source>
        <translation>the reader was ended (memory limit of %1 MB).</translation>
    </message>
    <message>
        <source>der Leser wurde beendet (Rechenzeitgrenze von %1 s).</source>
        <translation>the reader was ended (CPU time limit of %1 s).</translation>
    </message>
    <message>
        <source>der Leser hat %1 s lang nichts geliefert und wurde beendet.</source>
        <translation>the reader delivered nothing for %1 s and was ended.</translation>
    </message>
    <message>
        <source>sie ist beschädigt oder in einem Aufbau, den das Programm nicht lesen kann (der Leser ist abgestürzt, Signal %1).</source>
        <translation>it is damaged or built in a way the program cannot read (the reader crashed, signal %1).</translation>
    </message>
    <message>
        <source>sie ist beschädigt oder in einem Aufbau, den das Programm nicht lesen kann (der Leser endete mit dem Status %1).</source>
        <translation>it is damaged or built in a way the program cannot read (the reader ended with status %1).</translation>
    </message>
    <message>
        <source>sie ist beschädigt oder in einem Aufbau, den das Programm nicht lesen kann (der Leser endete vorzeitig).</source>
        <translation>it is damaged or built in a way the program cannot read (the reader ended early).</translation>
    </message>
    <message>
        <source>der Leser hat unlesbare Daten geliefert.</source>
        <translation>the reader delivered unreadable data.</translation>
    </message>
    <message>
        <source>das Leseprogramm %1 konnte nicht gestartet werden (gesucht in %2: %3).</source>
        <translation>the reading program %1 could not be started (looked for in %2: %3).</translation>
    </message>
    <message>
        <source>nicht vorhanden</source>
        <translation>not there</translation>
    </message>
    <message>
        <source>nicht ausführbar</source>
        <translation>not executable</translation>
    </message>
    <message>
        <source>der Leser wurde von außen beendet (Signal %1), etwa weil der Arbeitsspeicher des Rechners knapp wurde.</source>
        <translation>the reader was ended from outside (signal %1), for example because the computer ran short of memory.</translation>
    </message>
    <message>
        <source>der Leser wurde von außen beendet (Signal %1).</source>
        <translation>the reader was ended from outside (signal %1).</translation>
    </message>
    <message>
        <source>der Leser endete unerwartet.</source>
        <translation>the reader ended unexpectedly.</translation>
    </message>
    <message>
        <source>der Leser hat mehr Datensätze geliefert, als er angekündigt hat.</source>
        <translation>the reader delivered more records than it announced.</translation>
    </message>
    <message>
        <source>der Leser hat weniger Datensätze geliefert, als er angekündigt hat.</source>
        <translation>the reader delivered fewer records than it announced.</translation>
    </message>
    <message>
        <source>Zeile %1, Spalte %2 ist länger als %3 Byte; so viel fasst kein Adressfeld.</source>
        <translation>row %1, column %2 is longer than %3 bytes; no address field holds that much.</translation>
    </message>
    <message>
        <source>Zeile %1 ist länger als %2 Byte.</source>
        <translation>row %1 is longer than %2 bytes.</translation>
    </message>
    <message>
        <source>der Leser konnte sich nicht gegen die Datei absichern.</source>
        <translation>the reader could not shield itself against the file.</translation>
    </message>
    <message>
        <source>der Leser konnte sich nicht gegen die Datenquelle absichern.</source>
        <translation>the reader could not shield itself against the data source.</translation>
    </message>
    <message>
        <source>Interner Fehler: Ein Leser wird nur einmal gestartet.</source>
        <translation>Internal error: a reader is started only once.</translation>
    </message>
    <message>
        <source>Interner Fehler: Der Leser wurde nicht gestartet.</source>
        <translation>Internal error: the reader was not started.</translation>
    </message>
    <message>
        <source>%1 enthält keine Tabelle &quot;%2&quot;.</source>
        <translation>%1 holds no table &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>verschlüsselt</source>
        <translation>enciphered</translation>
    </message>
    <message>
        <source>nicht lesbar</source>
        <translation>unreadable</translation>
    </message>
    <message>
        <source>unvollständig</source>
        <translation>incomplete</translation>
    </message>
    <message>
        <source>Eine Formel ist länger als %1 Bytes.</source>
        <translation>A formula is longer than %1 bytes.</translation>
    </message>
    <message>
        <source>%1 enthält zu viele oder zu lange Formeln, um in vertretbarer Zeit gelesen zu werden.</source>
        <translation>%1 holds too many or too long formulas to be read in reasonable time.</translation>
    </message>
    <message>
        <source>%1 ist zu groß: Die langen Texte (Memo) der Tabelle bestehen aus mehr als %2 Teilen.</source>
        <translation>%1 is too large: the table&apos;s long texts (memo) consist of more than %2 parts.</translation>
    </message>
    <message>
        <source>Der lange Text (Memo) in Datensatz %1, Spalte „%2“ verweist ins Leere oder im Kreis.</source>
        <translation>The long text (memo) in record %1, column “%2” points to nothing or in a circle.</translation>
    </message>
    <message>
        <source>%1 enthält keine Tabelle.</source>
        <translation>%1 holds no table.</translation>
    </message>
    <message>
        <source>%1 hat mehr als %2 Zellen.</source>
        <translation>%1 has more than %2 cells.</translation>
    </message>
    <message>
        <source>%1 ist beschädigt: %2</source>
        <translation>%1 is damaged: %2</translation>
    </message>
    <message>
        <source>%1 ist mit einem Kennwort verschlüsselt.</source>
        <translation>%1 is encrypted with a password.</translation>
    </message>
    <message>
        <source>libwv kann es nicht lesen (Fehler %1).</source>
        <translation>libwv cannot read it (error %1).</translation>
    </message>
    <message>
        <source>%1 kann nicht gelesen werden: Die Datei %2 daneben nennt die Codepage &quot;%3&quot;, die das Programm nicht kennt.</source>
        <translation>%1 cannot be read: the file %2 beside it names the code page &quot;%3&quot;, which the program does not know.</translation>
    </message>
    <message>
        <source>%1 ist keine Tabelle dieses Formats.</source>
        <translation>%1 is no table of this format.</translation>
    </message>
    <message>
        <source>%1 macht aus seinen Texten mehr als %2 Millionen Zeichen (ein langer Text, den viele Zellen nennen).</source>
        <translation>%1 makes more than %2 million characters of its texts (a long text that many cells name).</translation>
    </message>
    <message>
        <source>%1 ist zu groß: entpackt mehr als %2 MB.</source>
        <translation>%1 is too large: more than %2 MB unpacked.</translation>
    </message>
    <message>
        <source>%1 hat mehr als %2 Variablen.</source>
        <translation>%1 has more than %2 variables.</translation>
    </message>
    <message>
        <source>%1 ist zu tief verschachtelt: mehr als %2 Ebenen.</source>
        <translation>%1 is nested too deeply: more than %2 levels.</translation>
    </message>
    <message>
        <source>%1 hat ein Element mit mehr als %2 Attributen.</source>
        <translation>%1 has an element with more than %2 attributes.</translation>
    </message>
    <message>
        <source>%1 deklariert mehr als %2 Namensräume.</source>
        <translation>%1 declares more than %2 namespaces.</translation>
    </message>
    <message>
        <source>Der Dateikopf beschreibt keine Felder.</source>
        <translation>The file header describes no fields.</translation>
    </message>
    <message>
        <source>Ein Datensatz kann nicht gelesen werden.</source>
        <translation>A record cannot be read.</translation>
    </message>
    <message>
        <source>Das Archiv hat mehr als %1 Einträge.</source>
        <translation>The archive has more than %1 entries.</translation>
    </message>
    <message>
        <source>%1 ist zu groß: entpackt mehr als %2 MB und mehr als %3 KB je Zelle, die es ergibt.</source>
        <translation>%1 is too large: it unpacks to more than %2 MB and more than %3 KB for each cell it makes.</translation>
    </message>
    <message>
        <source>%1 enthält einen Text oder ein Element von mehr als %2 Zeichen am Stück.</source>
        <translation>%1 holds a text or an element of more than %2 characters in one piece.</translation>
    </message>
    <message>
        <source>Ein Eintrag im Verzeichnis der Datei hat einen Namen von mehr als %1 Bytes.</source>
        <translation>An entry in the file&apos;s directory has a name of more than %1 bytes.</translation>
    </message>
    <message>
        <source>Der Text passt nicht zu seiner Zeichenkodierung.</source>
        <translation>The text does not match its character encoding.</translation>
    </message>
    <message>
        <source>%1 ist keine Importvorgabe dieses Programms.</source>
        <translation>%1 is not an import specification of this program.</translation>
    </message>
    <message>
        <source>Binärfelder werden nicht eingelesen</source>
        <translation>binary fields are not imported</translation>
    </message>
    <message>
        <source>Das Feld &quot;%1&quot; gibt es in der Adresstabelle nicht.</source>
        <translation>The address table has no field &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Datensatz %1, Spalte %2%3 (Feld %4): &quot;%5&quot; ist %6. Es wurde nichts eingelesen.</source>
        <translation>Record %1, column %2%3 (field %4): &quot;%5&quot; is %6. Nothing was imported.</translation>
    </message>
    <message>
        <source>Fehler beim Einlesen der Adressen, es wurde nichts eingelesen:</source>
        <translation>Error while importing the addresses, nothing was imported:</translation>
    </message>
    <message>
        <source>Keiner Spalte ist ein Feld zugeordnet.</source>
        <translation>No column is assigned to a field.</translation>
    </message>
    <message>
        <source>kein Datum (TT.MM.JJJJ)</source>
        <translation>not a date (DD.MM.YYYY)</translation>
    </message>
    <message>
        <source>kein Zeitpunkt (TT.MM.JJJJ hh:mm:ss)</source>
        <translation>not a point in time (DD.MM.YYYY hh:mm:ss)</translation>
    </message>
    <message>
        <source>keine Uhrzeit (hh:mm:ss)</source>
        <translation>not a time (hh:mm:ss)</translation>
    </message>
    <message>
        <source>keine Zahl</source>
        <translation>not a number</translation>
    </message>
    <message>
        <source>keine ganze Zahl</source>
        <translation>not a whole number</translation>
    </message>
    <message>
        <source>länger als %1 Zeichen</source>
        <translation>longer than %1 characters</translation>
    </message>
    <message>
        <source>weder &quot;Wahr (True)&quot; noch &quot;Falsch (False)&quot;</source>
        <translation>neither &quot;Wahr (True)&quot; nor &quot;Falsch (False)&quot;</translation>
    </message>
    <message>
        <source>%1: Die Spaltennummer %2 liegt nicht zwischen 1 und %3.</source>
        <translation>%1: The column number %2 is not between 1 and %3.</translation>
    </message>
    <message>
        <source>Abgebrochen, es wurde nichts eingelesen.</source>
        <translation>Cancelled, nothing was imported.</translation>
    </message>
    <message>
        <source>Es wurde nichts eingelesen.</source>
        <translation>Nothing was imported.</translation>
    </message>
    <message>
        <source>Zeile %1: Der Datensatz ist länger als %2 Zeichen.</source>
        <translation>Line %1: The record is longer than %2 characters.</translation>
    </message>
    <message>
        <source>Zeile %1: Ein Anführungszeichen wird nicht geschlossen.</source>
        <translation>Line %1: A quotation mark is not closed.</translation>
    </message>
    <message>
        <source>Zeile %1: Nach einem schließenden Anführungszeichen folgt weder Trennzeichen noch Zeilenende.</source>
        <translation>Line %1: A closing quotation mark is followed by neither a separator nor the end of the line.</translation>
    </message>
</context>
<context>
    <name>AddressImportDialog</name>
    <message>
        <source>Quelle</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Datenquelle</source>
        <translation>Data source</translation>
    </message>
    <message>
        <source>Datenquellenname oder Verbindungszeichenfolge</source>
        <translation>Data source name or connection string</translation>
    </message>
    <message>
        <source>Benutzer</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Passwort</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Verbinden</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Datei wird gelesen …</source>
        <translation>Reading the file …</translation>
    </message>
    <message>
        <source>Adressen (*.csv *.txt *.xlsx *.ods *.xls *.dbf *.html *.htm *.xml *.sav *.zsav *.wk1 *.wks *.wk3 *.wk4 *.123 *.wq1 *.wq2 *.wb1 *.wb2 *.wb3 *.db *.dat *.mdb *.accdb *.docx *.doc);;* (*)</source>
        <translation>Addresses (*.csv *.txt *.xlsx *.ods *.xls *.dbf *.html *.htm *.xml *.sav *.zsav *.wk1 *.wks *.wk3 *.wk4 *.123 *.wq1 *.wq2 *.wb1 *.wb2 *.wb3 *.db *.dat *.mdb *.accdb *.docx *.doc);;* (*)</translation>
    </message>
    <message>
        <source>Tabelle</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>Zeichensatz</source>
        <translation>Character set</translation>
    </message>
    <message numerus="yes">
        <source>%n Adresse(n) eingelesen.</source>
        <translation>
            <numerusform>%n address imported.</numerusform>
            <numerusform>%n addresses imported.</numerusform>
        </translation>
    </message>
    <message>
        <source>Nicht eingelesen, da keinem Feld zugeordnet: %1</source>
        <translation>Not imported, as they go to no field: %1</translation>
    </message>
    <message>
        <source>Diese Spalten haben Werte, aber kein Feld, und werden nicht eingelesen: %1</source>
        <translation>These columns have values but no field and are not imported: %1</translation>
    </message>
    <message>
        <source>Spalte %1</source>
        <translation>column %1</translation>
    </message>
    <message numerus="yes">
        <source>und %n weitere</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
    <message>
        <source>Adressimport</source>
        <translation>Address import</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Einlesen</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Erste Zeile enthält Spaltennamen</source>
        <translation>First line holds column names</translation>
    </message>
    <message>
        <source>Erster Wert</source>
        <translation>First value</translation>
    </message>
    <message>
        <source>Feld</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>Spalte</source>
        <translation>Column</translation>
    </message>
    <message>
        <source>Textbegrenzer</source>
        <translation>Text delimiter</translation>
    </message>
    <message>
        <source>Trennzeichen</source>
        <translation>Separator</translation>
    </message>
    <message>
        <source>Vorgabe %1 löschen?</source>
        <translation>Delete specification %1?</translation>
    </message>
    <message>
        <source>Vorgabe laden</source>
        <translation>Load specification</translation>
    </message>
    <message>
        <source>Vorgabe löschen</source>
        <translation>Delete specification</translation>
    </message>
    <message>
        <source>Vorgabe speichern</source>
        <translation>Save specification</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Adressen werden eingelesen …</source>
        <translation>Importing addresses …</translation>
    </message>
</context>
<context>
    <name>ReportData</name>
    <message>
        <source>Messung %1 nicht gefunden.</source>
        <translation>Measurement %1 not found.</translation>
    </message>
    <message>
        <source>Ergebnis %1</source>
        <translation>Result %1</translation>
    </message>
</context>
<context>
    <name>ReportFunctions</name>
    <message>
        <source> % UEG</source>
        <translation> % LEL</translation>
    </message>
</context>
<context>
    <name>ReportLayout</name>
    <message>
        <source>Die Vorlage &quot;%1&quot; stammt aus einer älteren Programmversion. Nicht übernommen wurde:</source>
        <translation>The template &quot;%1&quot; comes from an older program version. Not carried over:</translation>
    </message>
    <message>
        <source>%1 kann nicht geschrieben werden.</source>
        <translation>%1 cannot be written.</translation>
    </message>
    <message>
        <source>Die Vorlage hat kein Format, das dieses Programm lesen kann.</source>
        <translation>The template has no format this program can read.</translation>
    </message>
    <message>
        <source>Die Vorlage hat keine Seite.</source>
        <translation>The template has no page.</translation>
    </message>
</context>
<context>
    <name>TemplateMenus</name>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Drucken...</source>
        <translation>Printing...</translation>
    </message>
    <message>
        <source>Exportdatei</source>
        <translation>Export file</translation>
    </message>
    <message>
        <source>Exportiere...</source>
        <translation>Exporting...</translation>
    </message>
    <message>
        <source>Keine Messung gewählt: exportiert wird die Messung der aktuellen Zeile.</source>
        <translation>No measurement chosen: the export writes the measurement of the current row.</translation>
    </message>
    <message>
        <source>Name des Exports:</source>
        <translation>Name of the export:</translation>
    </message>
    <message>
        <source>PDF-Dateien speichern in</source>
        <translation>Save PDF files in</translation>
    </message>
</context>
<context>
    <name>TemplateStore</name>
    <message>
        <source>&apos;%1&apos; ist kein gültiger Integerwert</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
</context>
<context>
    <name>TfrmDatenModul</name>
    <message>
        <source>Der Datenexport in die Tabelle %1 der Datenquelle %2 wurde erfolgreich beendet.</source>
        <translation>The data export into the table %1 of the data source %2 has finished successfully.</translation>
    </message>
    <message>
        <source>Keine Datenquelle gewählt.</source>
        <translation>No data source chosen.</translation>
    </message>
    <message>
        <source>Keine Tabelle gewählt.</source>
        <translation>No table chosen.</translation>
    </message>
    <message>
        <source>Die Datenquelle %1 konnte nicht geöffnet werden: %2</source>
        <translation>The data source %1 could not be opened: %2</translation>
    </message>
    <message>
        <source>der ODBC-Treiber von Qt (libqt6sql6-odbc) ist nicht installiert.</source>
        <translation>Qt's ODBC driver (libqt6sql6-odbc) is not installed.</translation>
    </message>
    <message>
        <source>Der Tabellenname %1 wird nicht unterstützt.</source>
        <translation>The table name %1 is not supported.</translation>
    </message>
    <message>
        <source>Der Spaltenname %1 wird nicht unterstützt.</source>
        <translation>The column name %1 is not supported.</translation>
    </message>
    <message>
        <source>Die Tabelle %1 der Datenquelle %2 konnte nicht gelesen werden: %3</source>
        <translation>The table %1 of the data source %2 could not be read: %3</translation>
    </message>
    <message>
        <source>Die Tabelle %1 der Datenquelle %2 hat keine Spalte %3. Es wurde nichts geschrieben.</source>
        <translation>The table %1 of the data source %2 has no column %3. Nothing was written.</translation>
    </message>
    <message>
        <source>Die Tabelle %1 konnte in der Datenquelle %2 nicht angelegt werden: %3</source>
        <translation>The table %1 could not be created in the data source %2: %3</translation>
    </message>
    <message>
        <source>Die Datenquelle %1 konnte keine Transaktion beginnen: %2</source>
        <translation>The data source %1 could not begin a transaction: %2</translation>
    </message>
    <message>
        <source>Die Tabelle %1 der Datenquelle %2 konnte nicht beschrieben werden: %3</source>
        <translation>The table %1 of the data source %2 could not be written: %3</translation>
    </message>
    <message>
        <source>Die Zeile %1 konnte nicht in die Tabelle %2 der Datenquelle %3 geschrieben werden, es wurde nichts geschrieben: %4</source>
        <translation>Row %1 could not be written into the table %2 of the data source %3, nothing was written: %4</translation>
    </message>
    <message>
        <source>%1 ist keine ganze Zahl von %2 bis %3</source>
        <translation>%1 is not a whole number from %2 to %3</translation>
    </message>
    <message>
        <source>%1 ist keine Zahl</source>
        <translation>%1 is not a number</translation>
    </message>
    <message>
        <source>%1 hat mehr als die %2 Stellen vor dem Komma, die die Spalte fasst</source>
        <translation>%1 has more than the %2 digits before the decimal point that the column holds</translation>
    </message>
    <message>
        <source>der Text ist länger als die %1 Zeichen, die die Spalte fasst</source>
        <translation>the text is longer than the %1 characters the column holds</translation>
    </message>
    <message>
        <source>Zeile %1, Spalte &quot;%2&quot;: %3.</source>
        <translation>Row %1, column &quot;%2&quot;: %3.</translation>
    </message>
    <message>
        <source>… und %1 weitere.</source>
        <translation>… and %1 more.</translation>
    </message>
    <message>
        <source>Nicht jeder Wert der Liste passt in die Tabelle %1 der Datenquelle %2, es wurde nichts geschrieben:</source>
        <translation>Not every value of the list fits into the table %1 of the data source %2, nothing was written:</translation>
    </message>
    <message>
        <source>Die angelegte Tabelle %1 konnte nicht wieder entfernt werden: %2</source>
        <translation>The table %1 that was created could not be removed again: %2</translation>
    </message>
    <message>
        <source>Ob die Zeilen 1 bis %1 der Liste in der Tabelle geblieben sind, konnte nicht geprüft werden.</source>
        <translation>Whether rows 1 to %1 of the list stayed in the table could not be checked.</translation>
    </message>
    <message>
        <source>Das Zurücknehmen wirkt nicht auf diese Tabelle (sie hält keine Transaktionen): die Zeile 1 der Liste ist in ihr geblieben.</source>
        <translation>Rolling back does not affect this table (it keeps no transactions): row 1 of the list stayed in it.</translation>
    </message>
    <message>
        <source>Das Zurücknehmen wirkt nicht auf diese Tabelle (sie hält keine Transaktionen): die Zeilen 1 bis %1 der Liste sind in ihr geblieben.</source>
        <translation>Rolling back does not affect this table (it keeps no transactions): rows 1 to %1 of the list stayed in it.</translation>
    </message>
    <message>
        <source>Die Tabelle hält jetzt %1 Zeilen, vor dem Export waren es %2; von der Liste waren bis dahin %3 Zeilen geschrieben.</source>
        <translation>The table now holds %1 rows, before the export it held %2; %3 rows of the list had been written by then.</translation>
    </message>
    <message>
        <source>Die Zeile %1 konnte nicht in die Tabelle %2 der Datenquelle %3 geschrieben werden: %4</source>
        <translation>Row %1 could not be written into the table %2 of the data source %3: %4</translation>
    </message>
    <message>
        <source>Datei geschrieben:</source>
        <translation>File written:</translation>
    </message>
    <message>
        <source>&quot; nicht gefunden.</source>
        <translation>&quot; not found.</translation>
    </message>
    <message>
        <source>%1 ist keine Exportvorgabe dieses Programms.</source>
        <translation>%1 is not an export specification of this program.</translation>
    </message>
    <message>
        <source>Bericht &quot;</source>
        <translation>Report &quot;</translation>
    </message>
    <message>
        <source>Die Tabelle hat %1 Zeilen; dieses Format fasst höchstens %2 Zeilen.</source>
        <translation>The table has %1 rows; this format holds at most %2 rows.</translation>
    </message>
    <message>
        <source>Die Tabelle hat %1 Spalten; dieses Format fasst höchstens %2 Spalten.</source>
        <translation>The table has %1 columns; this format holds at most %2 columns.</translation>
    </message>
    <message>
        <source>Der Text in Zeile %1, Spalte &quot;%2&quot; ist länger als die %3 Zeichen, die dieses Format in einer Zelle fasst.</source>
        <translation>The text in row %1, column &quot;%2&quot; is longer than the %3 characters this format holds in a cell.</translation>
    </message>
    <message>
        <source>Die Überschrift der Spalte &quot;%1&quot; ist länger als die %2 Zeichen, die dieses Format in einer Zelle fasst.</source>
        <translation>The caption of column &quot;%1&quot; is longer than the %2 characters this format holds in a cell.</translation>
    </message>
    <message>
        <source>Der Text in Zeile %1, Spalte &quot;%2&quot; enthält das Zeichen &quot;%3&quot;, das dieses Format nicht fasst.</source>
        <translation>The text in row %1, column &quot;%2&quot; contains the character &quot;%3&quot;, which this format cannot hold.</translation>
    </message>
    <message>
        <source>Die Überschrift der Spalte &quot;%1&quot; enthält das Zeichen &quot;%2&quot;, das dieses Format nicht fasst.</source>
        <translation>The caption of column &quot;%1&quot; contains the character &quot;%2&quot;, which this format cannot hold.</translation>
    </message>
    <message>
        <source>Der Text in Zeile %1, Spalte &quot;%2&quot; ist länger als die %3 Bytes, die dieses Format in einer Zelle fasst.</source>
        <translation>The text in row %1, column &quot;%2&quot; is longer than the %3 bytes this format holds in a cell.</translation>
    </message>
    <message>
        <source>Der Text in Zeile %1, Spalte &quot;%2&quot; ist %3 UTF-16-Codeeinheiten lang (ein Zeichen außerhalb der Grundebene, etwa ein Emoji, zählt zwei); dieses Format fasst höchstens %4 in einer Zelle.</source>
        <translation>The text in row %1, column &quot;%2&quot; is %3 UTF-16 code units long (a character outside the basic plane, such as an emoji, counts two); this format holds at most %4 in a cell.</translation>
    </message>
    <message>
        <source>Die Überschrift der Spalte &quot;%1&quot; ist %2 UTF-16-Codeeinheiten lang (ein Zeichen außerhalb der Grundebene, etwa ein Emoji, zählt zwei); dieses Format fasst höchstens %3 in einer Zelle.</source>
        <translation>The caption of column &quot;%1&quot; is %2 UTF-16 code units long (a character outside the basic plane, such as an emoji, counts two); this format holds at most %3 in a cell.</translation>
    </message>
    <message>
        <source>Zeilenumbrüche, Tabulatoren und andere Steuerzeichen, die dieses Format nicht fasst, wurden als Leerzeichen geschrieben: %1.</source>
        <translation>Line breaks, tabs and other control characters, which this format cannot hold, were written as blanks: %1.</translation>
    </message>
    <message>
        <source>Zahlen, die dieses Format nicht genau fasst, wurden als Text geschrieben: %1.</source>
        <translation>Numbers this format cannot hold exactly were written as text: %1.</translation>
    </message>
    <message>
        <source>Spalten mit Zahlen, die dieses Format nicht genau fasst, wurden ganz als Text geschrieben: %1.</source>
        <translation>Columns with numbers this format cannot hold exactly were written wholly as text: %1.</translation>
    </message>
    <message>
        <source>Doppelte Anführungszeichen, die dieses Format in Texten nicht fasst, wurden als Apostrophe geschrieben: %1.</source>
        <translation>Double quotes, which this format cannot hold in texts, were written as apostrophes: %1.</translation>
    </message>
    <message>
        <source>Zahlen, die dieses Format nicht genau fasst, wurden gerundet: %1.</source>
        <translation>Numbers this format cannot hold exactly were rounded: %1.</translation>
    </message>
    <message>
        <source>Texte, die länger sind, als dieses Format in einer Zelle fasst, wurden gekürzt: %1.</source>
        <translation>Texts longer than this format holds in a cell were cut: %1.</translation>
    </message>
    <message>
        <source>Zeichen, die der Zeichensatz dieses Formats nicht kennt, wurden als &quot;?&quot; geschrieben: %1.</source>
        <translation>Characters the character set of this format lacks were written as &quot;?&quot;: %1.</translation>
    </message>
    <message>
        <source>Daten außerhalb der Jahre, die dieses Format fasst, wurden als Text geschrieben: %1.</source>
        <translation>Dates outside the years this format holds were written as text: %1.</translation>
    </message>
    <message>
        <source>Texte, die das Feld- oder Datensatztrennzeichen enthalten, wurden unverändert geschrieben; wer die Datei liest, trennt sie dort: %1.</source>
        <translation>Texts holding the field or record separator were written unchanged; a program reading the file splits them there: %1.</translation>
    </message>
    <message>
        <source>Zeile %1, Spalte &quot;%2&quot;</source>
        <translation>row %1, column &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Spalte &quot;%1&quot; als &quot;%2&quot;</source>
        <translation>column &quot;%1&quot; as &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Manuelle Zeilenumbrüche und Seitenumbrüche (Steuerzeichen, wie Word sie in kopiertem Text hinterlässt), die dieses Format nicht fasst, wurden als Zeilenumbruch geschrieben: %1.</source>
        <translation>Manual line breaks and page breaks (control characters that Word leaves in copied text), which this format cannot hold, were written as line breaks: %1.</translation>
    </message>
    <message>
        <source>Spaltennamen, die dieses Format nicht fasst, wurden unter einem Namen geschrieben, den es fasst: %1.</source>
        <translation>Column names this format cannot hold were written under a name it holds: %1.</translation>
    </message>
    <message>
        <source>Die Zelle (%1) kann nicht geschrieben werden: %2</source>
        <translation>The cell (%1) cannot be written: %2</translation>
    </message>
    <message>
        <source>Der Wert ist breiter als sein Feld.</source>
        <translation>The value is wider than its field.</translation>
    </message>
    <message>
        <source>Überschrift der Spalte &quot;%1&quot;</source>
        <translation>caption of column &quot;%1&quot;</translation>
    </message>
    <message>
        <source>und %1 weitere Zellen</source>
        <translation>and %1 more cells</translation>
    </message>
    <message>
        <source>Die SPSS-Datei kann nicht geschrieben werden: %1</source>
        <translation>The SPSS file cannot be written: %1</translation>
    </message>
    <message>
        <source>Datenexport wurde vom Benutzer abgebrochen.</source>
        <translation>Data export was cancelled by the user.</translation>
    </message>
    <message>
        <source>Feld %1 nicht gefunden.</source>
        <translation>Field %1 not found.</translation>
    </message>
    <message>
        <source>Für diesen Messungstyp ist kein Export hinterlegt.</source>
        <translation>No export is set up for this kind of measurement.</translation>
    </message>
    <message>
        <source>Systemdiagramme können nicht gelöscht werden!</source>
        <translation>System charts cannot be deleted!</translation>
    </message>
</context>
<context>
    <name>TfrmReportDesigner</name>
    <message>
        <source>Art</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Ausrichtung</source>
        <translation>Alignment</translation>
    </message>
    <message>
        <source>Bereich +</source>
        <translation>Band +</translation>
    </message>
    <message>
        <source>Bereiche und Objekte</source>
        <translation>Bands and objects</translation>
    </message>
    <message>
        <source>Breite</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Datenquelle</source>
        <translation>Data source</translation>
    </message>
    <message>
        <source>Der Report konnte nicht gespeichert werden.</source>
        <translation>The report could not be saved.</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Feld</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>Feld einfügen</source>
        <translation>Insert field</translation>
    </message>
    <message>
        <source>Funktion</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>Funktion einfügen</source>
        <translation>Insert function</translation>
    </message>
    <message>
        <source>Höhe</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Keine Messung gewählt: keine Vorschau.</source>
        <translation>No measurement chosen: no preview.</translation>
    </message>
    <message>
        <source>Nachkommastellen</source>
        <translation>Decimals</translation>
    </message>
    <message>
        <source>Objekt +</source>
        <translation>Object +</translation>
    </message>
    <message>
        <source>Report bearbeiten</source>
        <translation>Edit report</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Schriftgröße</source>
        <translation>Font size</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>allgemein</source>
        <translation>general</translation>
    </message>
    <message>
        <source>fett</source>
        <translation>bold</translation>
    </message>
    <message>
        <source>links</source>
        <translation>left</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>zentriert</source>
        <translation>centred</translation>
    </message>
    <message>
        <source>Seite +</source>
        <translation>Page +</translation>
    </message>
    <message>
        <source>Seite %1 von %2</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>Seite entfernen</source>
        <translation>Remove page</translation>
    </message>
    <message>
        <source>Berichtstitel</source>
        <translation>Report title</translation>
    </message>
    <message>
        <source>Seitenkopf</source>
        <translation>Page header</translation>
    </message>
    <message>
        <source>Hauptdaten</source>
        <translation>Master data</translation>
    </message>
    <message>
        <source>Detaildaten</source>
        <translation>Detail data</translation>
    </message>
    <message>
        <source>Seitenfuß</source>
        <translation>Page footer</translation>
    </message>
    <message>
        <source>Berichtsende</source>
        <translation>Report summary</translation>
    </message>
    <message>
        <source>Kopfbereich</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>Fußbereich</source>
        <translation>Footer</translation>
    </message>
    <message>
        <source>Gruppenkopf</source>
        <translation>Group header</translation>
    </message>
    <message>
        <source>Gruppenfuß</source>
        <translation>Group footer</translation>
    </message>
    <message>
        <source>Unterbereich</source>
        <translation>Child band</translation>
    </message>
    <message>
        <source>Bild</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Diagramm</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>Linie</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Shape</translation>
    </message>
</context>
<context>
    <name>TfrmReportPreview</name>
    <message numerus="yes">
        <source>%n Seite(n)</source>
        <translation>
            <numerusform>%n page</numerusform>
            <numerusform>%n pages</numerusform>
        </translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>PDF speichern</source>
        <translation>Save PDF</translation>
    </message>
</context>
<context>
    <name>TfrmRestTables</name>
    <message>
        <source>Bitte Feldnamen eintragen.</source>
        <translation>Please enter a field name.</translation>
    </message>
    <message>
        <source>Bitte Feldtyp auswählen.</source>
        <translation>Please choose a field type.</translation>
    </message>
    <message>
        <source>Bitte Gerätetyp wählen.</source>
        <translation>Please choose a device type.</translation>
    </message>
    <message>
        <source>Bitte Tabelle auswählen.</source>
        <translation>Please choose a table.</translation>
    </message>
    <message>
        <source>Bitte einen einzigartigen Feldnamen vergeben.</source>
        <translation>Please give a unique field name.</translation>
    </message>
    <message>
        <source>Sonderzeichen in Feldnamen nicht erlaubt!</source>
        <translation>Special characters are not allowed in field names!</translation>
    </message>
    <message>
        <source>Spalte umbenennen</source>
        <translation>Rename column</translation>
    </message>
    <message>
        <source>wird in allen Modulen mit allen Daten gelöscht!</source>
        <translation>is deleted in all modules with all its data!</translation>
    </message>
</context>
<context>
    <name>ExportWizard</name>
    <message>
        <source>Tabelle</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>Datenquelle</source>
        <translation>Data source</translation>
    </message>
    <message>
        <source>Datenquellenname oder Verbindungszeichenfolge</source>
        <translation>Data source name or connection string</translation>
    </message>
    <message>
        <source>Benutzer / Passwort</source>
        <translation>User / password</translation>
    </message>
    <message>
        <source>Der Datenexport in die Tabelle %1 der Datenquelle %2 wurde erfolgreich beendet.</source>
        <translation>The data export into the table %1 of the data source %2 has finished successfully.</translation>
    </message>
    <message>
        <source>Word-Tabelle (.docx)</source>
        <translation>Word table (.docx)</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Datumsformat</source>
        <translation>Date format</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Exportieren</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Keine Datei gewählt.</source>
        <translation>No file chosen.</translation>
    </message>
    <message>
        <source>Keine Spalte gewählt.</source>
        <translation>No column chosen.</translation>
    </message>
    <message>
        <source>Spalten</source>
        <translation>Columns</translation>
    </message>
    <message>
        <source>Spaltenüberschriften</source>
        <translation>Column titles</translation>
    </message>
    <message>
        <source>Tausender / Dezimal / Währung</source>
        <translation>Thousands / decimal / currency</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Ungültiger Name der Vorgabe: "%1"</source>
        <translation>Invalid name of the specification: "%1"</translation>
    </message>
    <message>
        <source>Vorgabe</source>
        <translation>Specification</translation>
    </message>
    <message>
        <source>Vorgabe speichern</source>
        <translation>Save specification</translation>
    </message>
    <message>
        <source>Vorgabe speichern unter</source>
        <translation>Save specification as</translation>
    </message>
    <message>
        <source>Zeitformat</source>
        <translation>Time format</translation>
    </message>
    <message>
        <source>Excel (.xlsx)</source>
        <translation>Excel (.xlsx)</translation>
    </message>
    <message>
        <source>Feld- / Satztrenner / Zeichensatz</source>
        <translation>Field / record separator / character set</translation>
    </message>
    <message>
        <source>Nach oben</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Nach unten</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>OpenDocument-Tabelle (.ods)</source>
        <translation>OpenDocument spreadsheet (.ods)</translation>
    </message>
    <message>
        <source>SQL-Skript</source>
        <translation>SQL script</translation>
    </message>
    <message>
        <source>Wahr / Falsch</source>
        <translation>True / False</translation>
    </message>
    <message>
        <source>Zwischenablage</source>
        <translation>Clipboard</translation>
    </message>
</context>
</TS>
