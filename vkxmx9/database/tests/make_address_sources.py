"""Writes the address table of the import tests in another program's format, with python's own writers
(openpyxl, odfpy, xlwt) or by hand (dBase, the zip bomb), so that the import is checked against files it did
not write itself.

Hostile shapes, each a small file: ods_deep (a cell of 200 000 nested spans), ods_padded (one row with a value
in column 1 000, repeated 100 000 times), xlsx_padded (10 000 rows of one value each in column ALK).

usage: make_address_sources.py xlsx|ods|xls|dbf|bomb|ods_deep|ods_padded|xlsx_padded FILE
"""
import datetime
import struct
import sys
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


ODS_HEAD = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>'
            '<table:table table:name="A">')
ODS_TAIL = '</table:table></office:spreadsheet></office:body></office:document-content>'


def hand_zip(name, parts):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for part, content in parts:
            z.writestr(part, content)


def ods_deep(name):
    depth = 200000
    cell = ('<table:table-row><table:table-cell office:value-type="string"><text:p>'
            + '<text:span>' * depth + 'x' + '</text:span>' * depth + '</text:p></table:table-cell></table:table-row>')
    hand_zip(name, [("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
                    ("content.xml", ODS_HEAD + cell + ODS_TAIL)])


def ods_padded(name):
    row = ('<table:table-row table:number-rows-repeated="100000">'
           '<table:table-cell table:number-columns-repeated="999"/>'
           '<table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row>')
    hand_zip(name, [("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
                    ("content.xml", ODS_HEAD + row + ODS_TAIL)])


def xlsx_padded(name):
    rows = "".join('<row r="%d"><c r="ALK%d" t="inlineStr"><is><t>x</t></is></c></row>' % (r, r)
                   for r in range(1, 10001))
    hand_zip(name, [
        ("xl/workbook.xml", '<workbook xmlns:r="r"><sheets><sheet name="A" r:id="rId1"/></sheets></workbook>'),
        ("xl/_rels/workbook.xml.rels",
         '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>'),
        ("xl/worksheets/sheet1.xml", '<worksheet><sheetData>' + rows + '</sheetData></worksheet>')])


{"xlsx": xlsx, "ods": ods, "xls": xls, "dbf": dbf, "bomb": bomb, "ods_deep": ods_deep, "ods_padded": ods_padded,
 "xlsx_padded": xlsx_padded}[sys.argv[1]](sys.argv[2])
