#!/usr/bin/python3
"""Every text that a module shows has a finished English translation.

Runs lupdate over the sources of a module (its folder and its "ui" folder) and compares what it finds with
the module's translation files. The window classes give their own context; sources that translate through a
small helper function with a fixed context ("QString text(const char* source) { return
QCoreApplication::translate("Context", source); }") are read for the helper's calls, so their texts count in
the helper's context. Then every German text written into the sources outside a translation (a string
literal with an umlaut or a German word and a space, not a log line, an exception's fault description, SQL
or a file name) must have an English
translation in one of the module's files, as texts that are looked up from tables at run time do, unless a
comment before it says why it "stays German" (the devices' own texts, data written into files).

With --device-texts <table source>, the module is a device layer whose fault texts reach the user: every text
it throws (outside a translation) must be one of the known fault texts of that table, which the windows show in
the language shown (a text built from pieces: each piece is part of one known text).

A window's title written as a word outside a translation (a class or object name as title) is reported too.

Usage: check_translations.py [--device-texts <table source>] <lupdate> <source folder> <translation file>...
       (with --missing: print the texts that lack a translation as context<TAB>source lines)
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# (source file, helper function, namespace of the file, context the helper translates in); lupdate names the
# namespace as the helper's context, explicit contexts of the file stay as they are.
HELPERS = [
    ("VortanImage.cpp", "tr", "vortan", "Tfrm_Vortan_Geraetesetup"),
    ("VortanSetup.cpp", "tr", "vortan", "Tfrm_Vortan_Geraetesetup"),
    ("VortanCalibrationRun.cpp", "tr", "vortan", "Tfrm_Vortan_Geraetesetup"),
    ("VortanTransfer.cpp", "tr", "vortan", "KonfigurationsTransfer"),
    ("SorikAdjustment.cpp", "tr", "sorikadjust", "TFrm_Sorik_Sensorabgleich"),
    ("QvLoggerDevice.cpp", "readText", "qvlogger", "Tfrm_QV3_Auslesen"),
    ("QvLoggerDevice.cpp", "programText", "qvlogger", "Tfrm_QV3_Programmieren"),
    ("QvLoggerDevice.cpp", "menuText", "qvlogger", "Tfrm_QV4_Menu"),
    ("QvLoggerDevice.cpp", "qv4ProgramText", "qvlogger", "Tfrm_QV4_ProgrammierteMessungen"),
]


def messages(ts_file):
    """(context, source) -> translation, or None where the translation is unfinished or empty."""
    found = {}
    for context in ET.parse(ts_file).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            # A text with plural forms is translated in its forms.
            text = (translation.text or "") if translation is not None else ""
            if translation is not None and message.get("numerus") == "yes":
                text = "".join(form.text or "" for form in translation.iter("numerusform"))
            done = (translation is not None and translation.get("type") not in ("unfinished", "vanished",
                                                                                  "obsolete")
                    and text != "")
            found[(name, message.findtext("source"))] = text if done else None
    return found


def run_lupdate(lupdate, files, work, alias=None):
    ts = os.path.join(work, "found.ts")
    if os.path.exists(ts):
        os.remove(ts)
    args = [lupdate, "-silent", "-locations", "none", "-no-obsolete"]
    if alias:
        args += ["-tr-function-alias", "tr=" + alias]
    subprocess.run(args + files + ["-ts", ts], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return messages(ts)


LITERAL = re.compile(r'(?:u8|u|L)?"((?:[^"\\\n]|\\.)*)"')
HELPER = re.compile(r'QString\s+(\w+)\s*\(\s*const\s+char\s*\*\s*(\w+)\s*\)\s*\{\s*return\s+'
                    r'QCoreApplication::translate\(\s*"(\w+)"\s*,\s*\2\s*\)\s*;')
TRANSLATING = ["tr", "translate", "QT_TR_NOOP", "QT_TRANSLATE_NOOP", "QT_TR_N_NOOP", "QT_TRANSLATE_N_NOOP"]
GERMAN = re.compile(r"[äöüÄÖÜß]|\b(?i:der|die|das|den|dem|nicht|kein|keine|ist|sind|wird|wurde|wurden|hat|statt|"
                    r"bitte|und|oder|mit|von|bei|zum|zur|kann|konnte|auf|aus|nach|noch|nur|alle|neue|neuer|neues)\b|"
                    r"\b(Fehler|Gerät|Datei|Messung|Messungen|speichern|Speichern|löschen|Einstellungen|Drucken|"
                    r"Abbrechen|Liste|Spalte|Adresse|Vorlage|Bericht|auslesen|Auslesen|Schreiben|Lesen|lesen|Sie|"
                    r"Verbinden|Verbindung|trennen|entfernen)\b")
NOT_SHOWN = re.compile(r"\b(LogMessage|qDebug|qInfo|qWarning|qCritical|qCDebug|qCInfo|qCWarning|qCCritical|"
                       r"DiagnosticLog|frameLog|log|Log|logLine|writeLog|CodeSite\w*)\s*\(")
# The fault descriptions travel as exception texts into the exception box (thrown, raised, or failed through the
# transport's exchange): not looked at as texts shown here;
# those of the device layers must be known device texts (--device-texts, below).
THROWN = re.compile(r"\b(?:throw\s+[\w:]+|return\s+E\w+|raise|\.fail)\s*\(")
# A comment with this between the previous statement and a text says why the text is not translated (data
# the devices or files hold, names of languages in their own language).
KEPT = "stays German"
SQL = re.compile(r"^\W*(SELECT|INSERT|UPDATE|DELETE|CREATE|ALTER|DROP)\b|\[\w+\]")
SQL_BEFORE = re.compile(r'"\W*(SELECT|INSERT|UPDATE|DELETE|CREATE|ALTER|DROP)\b')


def without_comments(text):
    """The source with its comments blanked (string and character literals kept, line numbers kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
        elif text[i] in "\"'":
            j = i + 1
            while j < n and text[j] != text[i] and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j += 1
            out.append(text[i:j])
        else:
            j = i + 1
            out.append(text[i])
        i = j
    return "".join(out)


def unescape(literal):
    escapes = {"n": "\n", "t": "\t", "r": "\r", "\"": "\"", "'": "'", "\\": "\\"}
    return re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), m.group(0)), literal)


def open_call(prefix, pattern):
    """The last call of pattern in prefix whose parenthesis is still open at its end, or None."""
    for match in reversed(list(pattern.finditer(prefix))):
        depth = 0
        for ch in prefix[match.end():]:
            depth += 1 if ch == "(" else -1 if ch == ")" else 0
            if depth < 0:
                break
        if depth >= 0:
            return match
    return None


def helper_texts(files):
    """(context, source) of every call of a fixed-context helper function in these files."""
    texts = set()
    for name in files:
        text = without_comments(open(name, encoding="utf-8").read())
        for helper in HELPER.finditer(text):
            call = re.compile(r"\b" + helper.group(1) + r"\s*\(\s*((?:" + LITERAL.pattern + r"\s*)+)\)")
            for match in call.finditer(text):
                source = "".join(unescape(m.group(1)) for m in LITERAL.finditer(match.group(1)))
                texts.add((helper.group(3), source))
    return texts


def statement_literals(files):
    """Every string literal of these files outside comments, with where it stands: (file:line, its text, the
    statement up to it with literals blanked, the statement's text up to it, the file's translating calls, and
    whether a comment before it says why it stays German)."""
    for name in files:
        raw = open(name, encoding="utf-8").read()
        text = without_comments(raw)
        helpers = [h.group(1) for h in HELPER.finditer(text)]
        translating = re.compile(r"\b(" + "|".join(TRANSLATING + helpers) + r")\s*\(")
        # Statement ends and parentheses are looked for outside literals.
        skeleton = LITERAL.sub(lambda m: "\"" * len(m.group(0)), text)
        for match in LITERAL.finditer(text):
            start = max(skeleton.rfind(";", 0, match.start()), skeleton.rfind("{", 0, match.start()),
                        skeleton.rfind("}", 0, match.start())) + 1
            kept = KEPT in raw[skeleton.rfind(";", 0, match.start()) + 1:match.start()]
            where = "%s:%d" % (os.path.relpath(name), text.count("\n", 0, match.start()) + 1)
            yield (where, unescape(match.group(1)), skeleton[start:match.start()], text[start:match.start()],
                   translating, kept)


def loose_texts(files):
    """(file:line, text) of the German texts written outside any translation call."""
    found = []
    for where, literal, prefix, before, translating, kept in statement_literals(files):
        if not GERMAN.search(literal) or (" " not in literal.strip() and not re.search("[äöüÄÖÜß]", literal)):
            continue
        if SQL.search(literal) or re.fullmatch(r"[\w.\-/ ]*\.\w{2,4}", literal):
            continue
        if open_call(prefix, translating) or open_call(prefix, NOT_SHOWN) or open_call(prefix, THROWN) or SQL_BEFORE.search(before):
            continue
        if not kept:
            found.append((where, literal))
    return found


WINDOW_TITLE = re.compile(r"\bsetWindowTitle\s*\(")


def untranslated_titles(files):
    """(file:line, text) of the words written as a window's title without a translation: every window shows
    a title a person reads in the shown language (names the window's class or object carry are no titles)."""
    return [(where, literal) for where, literal, prefix, _, translating, kept in statement_literals(files)
            if re.search(r"[^\W\d_]", literal) and open_call(prefix, WINDOW_TITLE)
            and not open_call(prefix, translating) and not kept]


KNOWN_ENTRY = re.compile(r'\{\s*(?:DT\(\s*)?' + LITERAL.pattern)
# A fault text of a device layer: thrown, raised through a helper, or built into an exception that a helper
# returns for throwing.
FAULT = THROWN


def known_device_texts(table):
    """The pieces (between "%n" markers) of the known fault texts as thrown, from the table's entries."""
    text = without_comments(open(table, encoding="utf-8").read())
    body = text[text.index("kKnown[]"):]
    pieces = []
    for match in KNOWN_ENTRY.finditer(body[:body.index("};")]):
        pieces += [p for p in re.split(r"%[1-9]", unescape(match.group(1))) if p.strip()]
    return pieces


def unknown_faults(files, pieces):
    """(file:line, text) of the texts thrown outside a translation that are no part of a known fault text."""
    found = []
    for name in files:
        text = without_comments(open(name, encoding="utf-8").read())
        translating = re.compile(r"\b(" + "|".join(TRANSLATING) + r")\s*\(")
        skeleton = LITERAL.sub(lambda m: "\"" * len(m.group(0)), text)
        for match in LITERAL.finditer(text):
            literal = unescape(match.group(1))
            if not re.search(r"[A-Za-zäöüÄÖÜß]{3}", literal):
                continue
            start = max(skeleton.rfind(";", 0, match.start()), skeleton.rfind("{", 0, match.start()),
                        skeleton.rfind("}", 0, match.start())) + 1
            prefix = skeleton[start:match.start()]
            if not open_call(prefix, FAULT) or open_call(prefix, translating):
                continue
            parts = [p.strip() for p in re.split(r"%[1-9]", literal) if p.strip()]
            if not all(any(part in piece for piece in pieces) for part in parts):
                found.append(("%s:%d" % (os.path.relpath(name), text.count("\n", 0, match.start()) + 1), literal))
    return found


def module_sources(folder):
    return sorted(glob.glob(os.path.join(folder, "*.cpp")) + glob.glob(os.path.join(folder, "ui", "*.cpp")))


def source_texts(lupdate, folder):
    texts = set()
    helpers = [h for h in HELPERS if os.path.exists(os.path.join(folder, h[0]))]
    helper_files = {h[0] for h in helpers}
    with tempfile.TemporaryDirectory() as work:
        windows = sorted(glob.glob(os.path.join(folder, "ui", "*.cpp")) + glob.glob(os.path.join(folder, "ui", "*.h")))
        windows += [f for f in sorted(glob.glob(os.path.join(folder, "*.cpp")))
                    if os.path.basename(f) not in helper_files]
        texts |= set(run_lupdate(lupdate, windows, work))
        for name, helper, namespace, context in helpers:
            found = run_lupdate(lupdate, [os.path.join(folder, name)], work, None if helper == "tr" else helper)
            for found_context, source in found:
                guessed = found_context == namespace or found_context.startswith(namespace + "::")
                texts.add((context if guessed else found_context, source))
    return texts | helper_texts(module_sources(folder))


def main():
    args = [a for a in sys.argv[1:] if a != "--missing"]
    table = None
    if args[0] == "--device-texts":
        table, args = args[1], args[2:]
    lupdate, folder, ts_files = args[0], args[1], args[2:]
    faults = unknown_faults(module_sources(folder), known_device_texts(table)) if table else []
    titles = untranslated_titles(module_sources(folder))
    needed = source_texts(lupdate, folder)
    have = {}
    for ts_file in ts_files:
        have.update({k: v for k, v in messages(ts_file).items() if v is not None or k not in have})
    missing = sorted(t for t in needed if have.get(t) is None)
    translated = {source for (_, source), text in have.items() if text is not None}
    # A text of several lines is shown line by line (the transport's messages): each line must be translated.
    loose = [(where, text) for where, text in loose_texts(module_sources(folder))
             if text not in translated and not all(line in translated for line in re.split(r"[\r\n]+", text) if line)]
    if "--missing" in sys.argv:
        for context, source in missing:
            print(context + "\t" + source.replace("\n", "\\n"))
        for where, text in loose + faults + titles:
            print(where + "\t" + text.replace("\n", "\\n"))
        return 0
    for context, source in missing:
        print("no English translation: %s: %r" % (context, source))
    for where, text in loose:
        print("German text outside a translation, with no English one: %s: %r" % (where, text))
    for where, text in faults:
        print("fault text that is no known device text (DeviceTexts): %s: %r" % (where, text))
    for where, text in titles:
        print("window title outside a translation: %s: %r" % (where, text))
    print("%d texts, %d without translation, %d German texts outside a translation, %d unknown fault texts" %
          (len(needed), len(missing), len(loose), len(faults)))
    return 1 if missing or loose or faults or titles else 0


if __name__ == "__main__":
    sys.exit(main())
