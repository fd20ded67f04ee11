"""Opens files in LibreOffice as a user opens them, headless and with a profile of its own, and tells what it
shows: the text of every cell (a spreadsheet's first sheet up to its last used cell; a text document's first
table), and saves each file again in its own format into SAVEDIR, as a user who pressed "Save" would.

usage: read_with_libreoffice.py SAVEDIR FILE...

Prints one JSON object: {"FILE": {"cells": [[text, ...], ...], "saved": PATH or null}, ...}. Fails when
LibreOffice cannot be started or a file cannot be opened, and gives up after TIMEOUT seconds in all.
Needs Debian's libreoffice-calc-nogui, libreoffice-writer-nogui and python3-uno.
"""
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

TIMEOUT = 240

# The filter LibreOffice saves each format with, as its "Keep current format" does.
SAVE_FILTERS = {
    ".ods": "calc8",
    ".xlsx": "Calc MS Excel 2007 XML",
    ".xls": "MS Excel 97",
    ".docx": "MS Word 2007 XML",
    ".rtf": "Rich Text Format",
}


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def sheet_cells(doc):
    sheet = doc.Sheets.getByIndex(0)
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.RangeAddress
    return [[sheet.getCellByPosition(c, r).getString() for c in range(end.EndColumn + 1)]
            for r in range(end.EndRow + 1)]


def table_cells(doc):
    tables = doc.TextTables
    if tables.Count == 0:
        return []
    table = tables.getByIndex(0)
    return [[table.getCellByPosition(c, r).getString() for c in range(table.Columns.Count)]
            for r in range(table.Rows.Count)]


def connect(pipe, office, deadline):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except NoConnectException:
            if office.poll() is not None:
                sys.exit("LibreOffice ended before it answered (status %s)" % office.returncode)
            if time.monotonic() > deadline:
                sys.exit("LibreOffice did not answer within %d s" % TIMEOUT)
            time.sleep(0.2)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    save_dir = os.path.abspath(sys.argv[1])
    files = [os.path.abspath(f) for f in sys.argv[2:]]
    deadline = time.monotonic() + TIMEOUT
    signal.signal(signal.SIGALRM, lambda *_: sys.exit("LibreOffice took longer than %d s" % TIMEOUT))
    signal.alarm(TIMEOUT + 30)
    # Everything the office makes goes into a folder of this run's own: its profile, its temporary files.
    profile = tempfile.mkdtemp(prefix="mx9-lo-")
    os.mkdir(os.path.join(profile, "tmp"))
    pipe = "mx9lo%d_%s" % (os.getpid(), os.urandom(6).hex())
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
         "-env:UserInstallation=" + uno.systemPathToFileUrl(profile + "/user"),
         "--accept=pipe,name=%s;urp;" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
        env=dict(os.environ, HOME=profile, TMPDIR=os.path.join(profile, "tmp")))
    out = {}
    desktop = None
    try:
        context = connect(pipe, office, deadline)
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        for path in files:
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                               (prop("Hidden", True), prop("ReadOnly", True)))
            if doc is None:
                sys.exit("LibreOffice cannot open " + path)
            if doc.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
                cells = sheet_cells(doc)
            else:
                cells = table_cells(doc)
            saved = None
            suffix = os.path.splitext(path)[1].lower()
            if suffix in SAVE_FILTERS:
                saved = os.path.join(save_dir, os.path.basename(path))
                doc.storeToURL(uno.systemPathToFileUrl(saved), (prop("FilterName", SAVE_FILTERS[suffix]),))
            doc.close(True)
            out[path] = {"cells": cells, "saved": saved}
    finally:
        # Ended as a user ends it, so that it leaves nothing behind; killed only when it does not end, also
        # when the bridge to it hangs.
        def kill(*_):
            os.killpg(office.pid, signal.SIGKILL)
            shutil.rmtree(profile, ignore_errors=True)
            os._exit(3)
        signal.signal(signal.SIGALRM, kill)
        signal.alarm(90)
        if desktop is not None:
            try:
                desktop.terminate()
            except Exception:
                pass  # the bridge may go down with the office
        try:
            office.wait(timeout=60)
        except subprocess.TimeoutExpired:
            pass
        if office.poll() is None:
            os.killpg(office.pid, signal.SIGKILL)
            office.wait()
        signal.alarm(0)
        shutil.rmtree(profile, ignore_errors=True)
        # The office's pipe lies in /tmp whatever TMPDIR says, and stays there when the office was killed.
        socket_file = "/tmp/OSL_PIPE_%d_%s" % (os.getuid(), pipe)
        if os.path.exists(socket_file) and stat.S_ISSOCK(os.lstat(socket_file).st_mode):
            os.unlink(socket_file)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
