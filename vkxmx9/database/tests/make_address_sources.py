"""Writes the address table of the import tests in another program's format, with other programs' writers
(openpyxl, odfpy, xlwt, python-docx, ReadStat's readstat tool) or by hand from the formats' public
descriptions (dBase, Lotus 1-2-3, Quattro Pro, Access, the zip bomb), so that the import is checked against
files it did not write itself.

usage: make_address_sources.py xlsx|ods|xls|dbf|sav|docx|wk1|wq1|mdb|bomb FILE
"""
import datetime
import json
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

CAPTIONS = ["Name", "Ort", "Besuch", "Saldo", "Aktiv", "Nr"]
ROWS = [
    ["M\u00fcller", "Bad Wei\u00df", datetime.date(2024, 3, 1), 1234.5, True, 12],
    ['Meier "GmbH"', "K\u00f6ln", None, -0.25, False, None],
]


def xlsx(name):
    import openpyxl
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Adressen"
    sheet.append(CAPTIONS)
    for row in ROWS:
        sheet.append(row)
    sheet["C2"].number_format = "DD.MM.YYYY"
    # A second sheet is not read.
    book.create_sheet("Andere").append(["nicht", "lesen"])
    book.save(name)


def ods(name):
    from odf.opendocument import OpenDocumentSpreadsheet
    from odf.table import Table, TableRow, TableCell
    from odf.text import P
    doc = OpenDocumentSpreadsheet()
    table = Table(name="Adressen")

    def cell(value):
        if value is None:
            return TableCell()
        if isinstance(value, bool):
            c = TableCell(valuetype="boolean", booleanvalue="true" if value else "false")
            c.addElement(P(text="WAHR" if value else "FALSCH"))
        elif isinstance(value, datetime.date):
            c = TableCell(valuetype="date", datevalue=value.isoformat())
            c.addElement(P(text=value.strftime("%d.%m.%y")))
        elif isinstance(value, (int, float)):
            c = TableCell(valuetype="float", value=str(value))
            c.addElement(P(text=str(value).replace(".", ",")))
        else:
            c = TableCell(valuetype="string")
            c.addElement(P(text=value))
        return c

    for row in [CAPTIONS] + ROWS:
        tr = TableRow()
        for value in row:
            tr.addElement(cell(value))
        table.addElement(tr)
    # What spreadsheet programs write after the data: a huge run of empty rows and cells.
    tail = TableRow(numberrowsrepeated="1048570")
    tail.addElement(TableCell(numbercolumnsrepeated="1024"))
    table.addElement(tail)
    doc.spreadsheet.addElement(table)
    doc.save(name)


def xls(name):
    import xlwt
    book = xlwt.Workbook()
    sheet = book.add_sheet("Adressen")
    date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    for r, row in enumerate([CAPTIONS] + ROWS):
        for c, value in enumerate(row):
            if value is None:
                continue
            if isinstance(value, bool):
                # Booleans as the import's texts: the old format's cells do not tell a Boolean from a number.
                sheet.write(r, c, "Wahr (True)" if value else "Falsch (False)")
            elif isinstance(value, datetime.date):
                sheet.write(r, c, value, date)
            else:
                sheet.write(r, c, value)
    book.save(name)


def dbf(name):
    # dBase III with the Windows code page (language driver 0x57) and one deleted record between the rows.
    fields = [(b"NAME", b"C", 40, 0), (b"ORT", b"C", 30, 0), (b"BESUCH", b"D", 8, 0), (b"SALDO", b"N", 12, 2),
              (b"AKTIV", b"L", 1, 0), (b"NR", b"N", 5, 0)]
    length = 1 + sum(f[2] for f in fields)

    def value(v, f):
        kind, width, decimals = f[1], f[2], f[3]
        if v is None:
            text = b""
        elif kind == b"D":
            text = v.strftime("%Y%m%d").encode()
        elif kind == b"L":
            text = b"T" if v else b"F"
        elif kind == b"N":
            text = (b"%.*f" % (decimals, v)).rjust(width)
        else:
            text = v.encode("cp1252")
        return text.ljust(width)[:width]

    records = []
    for row in ROWS[:1] + [["Gel\u00f6scht", "", None, 0, False, 0]] + ROWS[1:]:
        flag = b"*" if row[0] == "Gel\u00f6scht" else b" "
        records.append(flag + b"".join(value(v, f) for v, f in zip(row, fields)))
    header = struct.pack("<BBBBIHH20x", 3, 124, 12, 13, len(records), 32 + 32 * len(fields) + 1, length)
    header = header[:29] + b"\x57" + header[30:]
    out = bytearray(header)
    for n, kind, width, decimals in fields:
        out += struct.pack("<11sc4xBB14x", n, kind, width, decimals)
    out += b"\r" + b"".join(records) + b"\x1a"
    open(name, "wb").write(out)


def bomb(name):
    # A small file whose sheet unpacks to 256 MiB, four times what is unpacked at most.
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("xl/workbook.xml", '<workbook><sheets><sheet name="A" r:id="rId1"/></sheets></workbook>')
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as sheet:
            block = b" " * (1 << 20)
            for _ in range(256):
                sheet.write(block)


def sav(name):
    # ReadStat's own tool converts CSV with a description of the variables (their types and formats).
    with tempfile.TemporaryDirectory() as folder:
        csv = os.path.join(folder, "a.csv")
        meta = os.path.join(folder, "a.json")
        with open(csv, "w", encoding="utf-8") as f:
            f.write(",".join(CAPTIONS) + "\n")
            for row in ROWS:
                cells = []
                for v in row:
                    if v is None:
                        cells.append("")
                    elif isinstance(v, bool):
                        cells.append('"%s"' % ("Wahr (True)" if v else "Falsch (False)"))
                    elif isinstance(v, datetime.date):
                        cells.append(v.isoformat())
                    elif isinstance(v, (int, float)):
                        cells.append(repr(v))
                    else:
                        cells.append('"%s"' % v.replace('"', '""'))
                f.write(",".join(cells) + "\n")
        types = ["STRING", "STRING", "NUMERIC", "NUMERIC", "STRING", "NUMERIC"]
        variables = [{"type": t, "name": n} for t, n in zip(types, CAPTIONS)]
        variables[2]["format"] = "DATE"
        with open(meta, "w") as f:
            json.dump({"type": "SPSS", "variables": variables}, f)
        subprocess.run(["readstat", csv, meta, name], check=True, capture_output=True)
    # The tool stores the date's seconds since 14 October 1582 but gives the variable the number format F8.2;
    # its print and write formats (the two 32-bit words before the 8-byte short name in the variable record: type
    # 20 for DATE, width 11, no decimals) are set to the date format, as SPSS itself writes dates.
    data = bytearray(open(name, "rb").read())
    at = data.index(b"BESUCH  ")
    assert struct.unpack("<ii", data[at - 8:at]) == ((5 << 16) | (8 << 8) | 2,) * 2
    data[at - 8:at] = struct.pack("<ii", (20 << 16) | (11 << 8), (20 << 16) | (11 << 8))
    open(name, "wb").write(data)


def docx(name):
    # python-docx: a paragraph, a small first table, the addresses as the second table, a paragraph after.
    import docx as word
    doc = word.Document()
    doc.add_paragraph("Adressliste")
    first = doc.add_table(rows=1, cols=2)
    first.cell(0, 0).text = "Stand"
    first.cell(0, 1).text = "2024"
    doc.add_paragraph("")
    table = doc.add_table(rows=0, cols=len(CAPTIONS))
    for row in [CAPTIONS] + ROWS:
        cells = table.add_row().cells
        for c, v in zip(cells, row):
            if v is None:
                continue
            if isinstance(v, bool):
                c.text = "Wahr (True)" if v else "Falsch (False)"
            elif isinstance(v, datetime.date):
                c.text = v.strftime("%d.%m.%Y")
            elif isinstance(v, (int, float)):
                c.text = str(v).replace(".", ",")
            else:
                c.text = v
    doc.add_paragraph("Ende")
    doc.save(name)


def lotus_records(bof):
    # Lotus 1-2-3 (and Quattro Pro for DOS) worksheets: records of an opcode and a length (16 bits each,
    # little-endian) and their data. Cells give a format byte (0x71 general, 0x72 the date form DD-MMM-YY),
    # column and row (16 bits each) and the value: a 16-bit integer, a double or a label (a prefix for its
    # alignment and the text in code page 850: Lotus ends it by a zero byte, Quattro gives its length in a
    # byte before it). Dates are day numbers counted as the spreadsheets count them (1 = 1 January 1900, with
    # the year 1900 taken for a leap year).
    quattro = bof == 0x5120
    def record(opcode, data):
        return struct.pack("<HH", opcode, len(data)) + data

    rows = [CAPTIONS] + ROWS
    out = record(0x0000, struct.pack("<H", bof))
    out += record(0x0006, struct.pack("<HHHH", 0, 0, len(CAPTIONS) - 1, len(rows) - 1))
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is None:
                continue
            if isinstance(v, bool):
                v = "Wahr (True)" if v else "Falsch (False)"
            if isinstance(v, datetime.date):
                serial = (v - datetime.date(1899, 12, 30)).days
                out += record(0x000E, struct.pack("<BHHd", 0x72, c, r, float(serial)))
            elif isinstance(v, int):
                out += record(0x000D, struct.pack("<BHHh", 0x71, c, r, v))
            elif isinstance(v, float):
                out += record(0x000E, struct.pack("<BHHd", 0x71, c, r, v))
            else:
                text = v.encode("cp850")
                label = bytes([len(text)]) + text if quattro else text + b"\0"
                out += record(0x000F, struct.pack("<BHH", 0x71, c, r) + b"'" + label)
    return out + record(0x0001, b"")


def wk1(name):
    open(name, "wb").write(lotus_records(0x0406))


def wq1(name):
    open(name, "wb").write(lotus_records(0x5120))


{"xlsx": xlsx, "ods": ods, "xls": xls, "dbf": dbf, "sav": sav, "docx": docx, "wk1": wk1, "wq1": wq1,
 "bomb": bomb}[sys.argv[1]](sys.argv[2])
