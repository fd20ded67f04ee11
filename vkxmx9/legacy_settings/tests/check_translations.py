#!/usr/bin/python3
"""Every text that a module's windows translate has a finished English translation.

Runs lupdate over the sources of a module (its folder and its "ui" folder) and compares what it finds with
the module's translation files. The window classes give their own context; the widget-free sources of the
settings windows translate through small helper functions with a fixed context, which lupdate is told about
one helper at a time.

Usage: check_translations.py <lupdate> <source folder> <translation file>...
       (with --missing: print the texts that lack a translation as context<TAB>source lines)
"""
import glob
import os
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
            done = (translation is not None and translation.get("type") not in ("unfinished", "vanished",
                                                                                  "obsolete")
                    and (translation.text or "") != "")
            found[(name, message.findtext("source"))] = translation.text if done else None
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
    return texts


def main():
    args = [a for a in sys.argv[1:] if a != "--missing"]
    lupdate, folder, ts_files = args[0], args[1], args[2:]
    needed = source_texts(lupdate, folder)
    have = {}
    for ts_file in ts_files:
        have.update({k: v for k, v in messages(ts_file).items() if v is not None or k not in have})
    missing = sorted(t for t in needed if have.get(t) is None)
    if "--missing" in sys.argv:
        for context, source in missing:
            print(context + "\t" + source.replace("\n", "\\n"))
        return 0
    for context, source in missing:
        print("no English translation: %s: %r" % (context, source))
    print("%d texts, %d without translation" % (len(needed), len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
