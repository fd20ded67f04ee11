"""Writes the address table of the import tests in another program's format, with other programs' writers
(openpyxl, odfpy, xlwt, python-docx, ReadStat's readstat tool) or by hand from the formats' public
descriptions (dBase, Lotus 1-2-3, Quattro Pro, Access, the zip bomb; the legacy engine's tables by the
project's writer of them, tests/converter/legacy_tables.py), so that the import is checked against
files it did not write itself.

Hostile shapes, each a small file: ods_deep (a cell of 200 000 nested spans), ods_padded (one row with a value
in column 1 000, repeated 100 000 times), xlsx_padded (10 000 rows of one value each in column ALK), docx_deep
(a table cell of 200 000 nested runs), docx_padded (10 000 rows of a cell spanning 999 columns before a value);
ods_late_padded, xlsx_late_padded, docx_late_padded (the same after 150 sound rows "Name 1" … "Name 150");
exact values: xls_exact, wk1_exact (numbers, spaces, long texts); shapes against the format libraries: xls_claims (ten sheets claiming 65 536 x 256 cells), xls_short_claims
(the same claim in a workbook in the mini stream; xls_short: that workbook sound), wk1_nested (a formula of
20 000 nested parentheses), wk1_many (1 100 001 cells in 12 MB), zsav_missing (zlib blocks of missing values,
the case count unknown; zsav_wide: 30 000 variables a case), mdb_* (the Access database with one field of a
page changed); wk1_formulas (25 formulas of 2 030 bytes), wk3_formula (a release-3 formula of 10 000 bytes),
sav_wide (400 000 variables), mdb_memo_loop (a long text whose first part names itself as the next),
mdb_properties_loop (the same of a catalog row's properties); sound
files of the same kinds: wk1_formula_column (5 000 short formulas), wk3, mdb_memo (long texts in parts);
dat_late_damaged (a legacy table of 150 addresses whose last memo is missing from the blob file).

dBase tables in their own code page: dbf_cpg_1250 (Windows-1250, said by a ".CPG" beside the table),
dbf_driver_1251 (Windows-1251, said by the language driver byte), dbf_cpg_unknown (a ".CPG" naming a code page
no converter knows).

usage: make_address_sources.py xlsx|ods|xls|dbf|dbf_cpg_1250|dbf_driver_1251|dbf_cpg_unknown|sav|docx|wk1|wq1|mdb|dat|dat_typed|dat_late_damaged|bomb|docx-bomb|sav-huge|mdb-huge|
                               ods_deep|ods_padded|xlsx_padded|docx_deep|docx_padded|ods_late_padded|
                               xlsx_late_padded|docx_late_padded|xls_claims|xls_short|xls_exact|wk1_exact|
                               xls_short_claims|wk1_nested|wk1_many|zsav_missing|zsav_wide|mdb_catalog_map_row|
                               mdb_table_map_row_80|mdb_table_map_row_ff|mdb_map_past_end|
                               mdb_map_on_own_page|mdb_rows_beyond_page|wk1_formulas|wk1_formula_column|
                               wk3|wk3_formula|sav_wide|mdb_memo|mdb_memo_loop|mdb_properties_loop FILE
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


POLISH_ROWS = [["\u0141\u00f3d\u017a Dvo\u0159\u00e1k", "\u015awi\u0119toch\u0142owice", None, 1.5, True, 1],
               ["Ma\u0142gorzata \u017b\u00f3\u0142w", "Gda\u0144sk", None, 2.5, False, 2]]
RUSSIAN_ROWS = [["\u0429\u0443\u043a\u0438\u043d", "\u041c\u043e\u0441\u043a\u0432\u0430", None, 1.5, True, 1],
                ["\u0401\u043b\u043a\u0438\u043d", "\u0422\u0432\u0435\u0440\u044c", None, 2.5, False, 2]]


def dbf(name, rows=ROWS, encoding="cp1252", driver=0x57, cpg=None):
    # dBase III with the Windows code page (language driver 0x57) and one deleted record between the rows; or
    # the rows in another code page, said by the language driver byte or by a ".CPG" beside the table.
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
            text = v.encode(encoding, "replace")  # "?" only in the deleted record, never read
        return text.ljust(width)[:width]

    records = []
    for row in rows[:1] + [["Gel\u00f6scht", "", None, 0, False, 0]] + rows[1:]:
        flag = b"*" if row[0] == "Gel\u00f6scht" else b" "
        records.append(flag + b"".join(value(v, f) for v, f in zip(row, fields)))
    header = struct.pack("<BBBBIHH20x", 3, 124, 12, 13, len(records), 32 + 32 * len(fields) + 1, length)
    header = header[:29] + bytes([driver]) + header[30:]
    out = bytearray(header)
    for n, kind, width, decimals in fields:
        out += struct.pack("<11sc4xBB14x", n, kind, width, decimals)
    out += b"\r" + b"".join(records) + b"\x1a"
    open(name, "wb").write(out)
    if cpg is not None:
        open(os.path.splitext(name)[0] + ".CPG", "wb").write(cpg)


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


def ods_padded(name, sound=0):
    rows = "".join('<table:table-row><table:table-cell office:value-type="string"><text:p>Name %d</text:p>'
                   '</table:table-cell></table:table-row>' % r for r in range(1, sound + 1))
    row = ('<table:table-row table:number-rows-repeated="100000">'
           '<table:table-cell table:number-columns-repeated="999"/>'
           '<table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row>')
    hand_zip(name, [("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
                    ("content.xml", ODS_HEAD + rows + row + ODS_TAIL)])


def xlsx_padded(name, sound=0):
    rows = "".join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>Name %d</t></is></c></row>' % (r, r, r)
                   for r in range(1, sound + 1))
    rows += "".join('<row r="%d"><c r="ALK%d" t="inlineStr"><is><t>x</t></is></c></row>' % (r, r)
                    for r in range(sound + 1, sound + 10001))
    hand_zip(name, [
        ("xl/workbook.xml", '<workbook xmlns:r="r"><sheets><sheet name="A" r:id="rId1"/></sheets></workbook>'),
        ("xl/_rels/workbook.xml.rels",
         '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>'),
        ("xl/worksheets/sheet1.xml", '<worksheet><sheetData>' + rows + '</sheetData></worksheet>')])


def sav(name):
    # ReadStat's own tool converts CSV with a description of the variables (their types and formats); it
    # leaves a file that is already there alone.
    if os.path.exists(name):
        os.remove(name)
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


def rc4(key, data):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) % 256
        state[i], state[j] = state[j], state[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + state[i]) % 256
        state[i], state[j] = state[j], state[i]
        out.append(byte ^ state[(state[i] + state[j]) % 256])
    return bytes(out)


def mdb(name, memos=None, lval_rows=None, properties=None):
    # An Access 97 (Jet 3) database as the public description of the format has it: 2 KiB pages; page 0 the
    # database definition (its bytes from 0x18 on enciphered with RC4 under the fixed key 0x6b39dac7), page 2
    # the table definition of the catalog MSysObjects, whose rows name each table and the page of its
    # definition. A table definition gives its row count, column count, the rows that hold its page usage
    # maps and 18 bytes per column (type, number, index among the variable columns, flags, offset among the
    # fixed columns, length), then the column names. A data page lists its rows' offsets; rows are stored
    # from the end of the page. A row: the column count, the fixed columns, the variable ones, the offset of
    # their end, their offsets in reverse order, their count, and a bit mask of the columns that are not
    # null (which is also a Boolean column's value).
    # memos: a long-text (memo) column "Notiz" with one 12-byte head per row (the length, its top bits the
    # kind of storage, then the page and row of its text) and the text kept in the row; lval_rows: the rows
    # of the page of long texts (page 6) that those heads point to, each the page and row of the next part
    # (0: none) and the part's text.
    page_size = 2048
    TEXT, INT, LONG, DOUBLE, DATETIME, BOOL, OLE, MEMO = 0x0A, 0x03, 0x04, 0x07, 0x08, 0x01, 0x0B, 0x0C
    sizes = {INT: 2, LONG: 4, DOUBLE: 8, DATETIME: 8, BOOL: 0}

    def tdef(columns, rows, usage_row, free_row, system):
        fixed = var = 0
        entries = b""
        for number, (column, kind, length) in enumerate(columns):
            is_fixed = kind not in (TEXT, OLE, MEMO)
            entries += struct.pack("<BHHHHHHBHH", kind, number, 0 if is_fixed else var, number, 0x409,
                                   1252 if kind == TEXT else 0, 0, 0x03 if is_fixed else 0x02,
                                   fixed if is_fixed else 0, sizes.get(kind, length))
            if is_fixed:
                fixed += sizes[kind]
            else:
                var += 1
        names = b"".join(bytes([len(c[0])]) + c[0].encode("cp1252") for c in columns)
        body = struct.pack("<IIIBHHHIIII", 0, rows, 0, 0x53 if system else 0x4E, len(columns), var,
                           len(columns), 0, 0, usage_row, free_row) + entries + names
        page = b"\x02\x01VC" + struct.pack("<I", 0) + body
        page = page[:8] + struct.pack("<I", len(page)) + page[12:]
        return page.ljust(page_size, b"\0")

    def row(columns, values):
        fixed = b""
        variable = []
        mask = 0
        for number, ((column, kind, length), v) in enumerate(zip(columns, values)):
            if kind == BOOL:
                mask |= (1 << number) if v else 0
                continue
            if v is not None:
                mask |= 1 << number
            if kind == MEMO:
                variable.append(b"" if v is None else v)
            elif kind in (TEXT, OLE):
                variable.append(b"" if v is None else v if isinstance(v, bytes) else v.encode("cp1252"))
            elif kind == DATETIME:
                fixed += struct.pack("<d", 0.0 if v is None else float((v - datetime.date(1899, 12, 30)).days))
            elif kind == DOUBLE:
                fixed += struct.pack("<d", 0.0 if v is None else v)
            elif kind == LONG:
                fixed += struct.pack("<i", 0 if v is None else v)
            elif kind == INT:
                fixed += struct.pack("<h", 0 if v is None else v)
        out = bytes([len(columns)]) + fixed
        offsets = []
        for value in variable:
            offsets.append(len(out))
            out += value
        out += bytes([len(out)]) + bytes(reversed(offsets)) + bytes([len(variable)])
        return out + mask.to_bytes((len(columns) + 7) // 8, "little")

    def data_page(owner, rows):
        page = bytearray(page_size)
        page[0:2] = b"\x01\x01"
        page[4:8] = struct.pack("<I", owner)
        page[8:10] = struct.pack("<H", len(rows))
        end = page_size
        for i, r in enumerate(rows):
            end -= len(r)
            page[end:end + len(r)] = r
            page[10 + 2 * i:12 + 2 * i] = struct.pack("<H", end)
        page[2:4] = struct.pack("<H", end - 10 - 2 * len(rows))
        return bytes(page)

    def usage_map(page):
        bits = bytearray(16)
        bits[page // 8] |= 1 << (page % 8)
        return b"\x00" + struct.pack("<I", 0) + bytes(bits)

    catalog = [("Id", LONG, 4), ("Name", TEXT, 255), ("Type", INT, 2), ("Flags", LONG, 4), ("LvProp", OLE, 0)]
    table = [("Name", TEXT, 50), ("Ort", TEXT, 50), ("Besuch", DATETIME, 8), ("Saldo", DOUBLE, 8),
             ("Aktiv", BOOL, 0), ("Nr", LONG, 4)]
    rows = [list(r) for r in ROWS]
    if memos:
        table.append(("Notiz", MEMO, 0))
        for r, m in zip(rows, memos):
            r.append(m)
    header = bytearray(page_size)
    header[0:4] = b"\x00\x01\x00\x00"
    header[4:19] = b"Standard Jet DB"
    header[0x14] = 0  # Jet 3
    plain = bytearray(126)
    plain[0x3A - 0x18:0x3C - 0x18] = struct.pack("<H", 0x409)  # sort order: general
    plain[0x3C - 0x18:0x3E - 0x18] = struct.pack("<H", 1252)  # code page
    header[0x18:0x18 + 126] = rc4(struct.pack("<I", 0x6B39DAC7), bytes(plain))
    # Page 1 holds the usage maps: the catalog's data page 3, the address table's data page 5.
    maps = data_page(0, [usage_map(3), usage_map(3), usage_map(5), usage_map(5)])
    pages = [bytes(header), maps, tdef(catalog, 2, (1 << 8) | 0, (1 << 8) | 1, True),
             data_page(2, [row(catalog, [2, "MSysObjects", 1, 0x80000002 - (1 << 32), None]),
                           row(catalog, [4, "Adressen", 1, 0, properties])]),
             tdef(table, len(rows), (1 << 8) | 2, (1 << 8) | 3, False),
             data_page(4, [row(table, r) for r in rows])]
    if lval_rows:
        page = bytearray(data_page(0, lval_rows))
        page[4:8] = b"LVAL"
        pages.append(bytes(page))
    open(name, "wb").write(b"".join(pages))


def memo_head(length, flags, page, row, text=b""):
    return struct.pack("<III", length | flags, (page << 8) | row, 0) + text


def mdb_memo(name):
    # The Access database with a memo column: Müller's text in two parts on the page of long texts (rows 0
    # and 1), Meier's kept in the row itself.
    first, second = "Kunde seit 1990, ".encode("cp1252"), "Zahlung pünktlich.".encode("cp1252")
    mdb(name, memos=[memo_head(len(first) + len(second), 0, 6, 0),
                     memo_head(12, 0x80000000, 0, 0, b"kurz notiert")],
        lval_rows=[struct.pack("<I", (6 << 8) | 1) + first, struct.pack("<I", 0) + second])


def mdb_memo_loop(name):
    # Müller's memo of 100 bytes stored in parts whose first part is empty and names itself as the next.
    mdb(name, memos=[memo_head(100, 0, 6, 0), None], lval_rows=[struct.pack("<I", (6 << 8) | 0)])


def mdb_properties_loop(name):
    # The catalog row of the address table keeps its properties (an object value) in parts whose first part,
    # one byte long, names itself as the next.
    mdb(name, properties=memo_head(100, 0, 6, 0), lval_rows=[struct.pack("<I", (6 << 8) | 0) + b"x"])

# Values that must come back exactly as the file holds them: numbers whose shortest exact text needs 16 or 17
# digits, spaces at either end of a text and a text of one space, long texts (16 000 and 32 000 characters,
# ASCII and emoji; a UTF-16 text of emoji goes on over several records of a workbook, cut inside a surrogate
# pair). Each writer takes the rows its format can hold.
EXACT_CAPTIONS = ["Name", "Vorname", "Bemerkung", "Saldo"]
EMOJI = "\U0001F600"
EXACT_ROWS = [
    ["Drittel", " vorn", "hinten ", 1 / 3],
    ["Zehntel", "  beide  ", " ", 0.1],
    ["Ganz", "a", "x" * 16000, float(2 ** 53)],
    ["Riesig", "b", "y" * 32000, 1e300],
    ["Winzig", "c", EMOJI * 8000, 1.5e-7],
    ["Emoji", "d", "x" + EMOJI * 16000, -2.5],
]


def exact_rows(fits):
    return [row for row in EXACT_ROWS if all(fits(v) for v in row if isinstance(v, str))]


def xls_exact(name):
    # xlwt writes a text of 16-bit characters that does not fit the rest of a record on in CONTINUE records,
    # cutting where the record ends, also between the halves of a surrogate pair.
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Adressen")
    for r, row in enumerate([EXACT_CAPTIONS] + exact_rows(lambda t: len(t.encode("utf-16-le")) <= 65534)):
        for c, value in enumerate(row):
            sheet.write(r, c, value)
    book.save(name)


def wk1_exact(name):
    # Lotus labels end by a zero byte: a label may be as long as a record holds.
    def record(opcode, data):
        return struct.pack("<HH", opcode, len(data)) + data

    def ascii(t):
        return all(ord(ch) < 128 for ch in t)

    rows = [EXACT_CAPTIONS] + exact_rows(ascii)
    out = record(0x0000, struct.pack("<H", 0x0406))
    out += record(0x0006, struct.pack("<HHHH", 0, 0, len(EXACT_CAPTIONS) - 1, len(rows) - 1))
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if isinstance(v, float):
                out += record(0x000E, struct.pack("<BHHd", 0x71, c, r, v))
            else:
                out += record(0x000F, struct.pack("<BHH", 0x71, c, r) + b"'" + v.encode("ascii") + b"\0")
    open(name, "wb").write(out + record(0x0001, b""))


def xls_claims(name):
    # Ten sheets (xlwt), each with one cell in the last row and column the format has: each sheet's dimensions
    # claim 65 536 x 256 cells.
    import xlwt
    book = xlwt.Workbook()
    for i in range(10):
        book.add_sheet("Blatt%d" % i).write(65535, 255, "x")
    book.save(name)


def xls_short(name, claim=None):
    # The workbook of xls() in a compound file of its own making whose workbook stream is shorter than 4096
    # bytes and so lies in the mini stream (64-byte sectors of a table of their own), as small files of other
    # writers have it: header, allocation table (sector 0), directory (1), mini allocation table (2), mini
    # stream (3 on). claim: the rows and columns the first sheet's dimensions then claim.
    xls(name)
    data = open(name, "rb").read()
    size = 1 << struct.unpack_from("<H", data, 30)[0]
    directory = (struct.unpack_from("<I", data, 48)[0] + 1) * size
    first, length = struct.unpack_from("<II", data, directory + 128 + 116)
    assert data[directory + 128:directory + 144] == "Workbook".encode("utf-16-le")
    assert first == 0  # xlwt writes the stream in one run from sector 0
    book = bytearray(data[size:size + length])
    at = 0
    while at + 4 <= len(book):
        kind, n = struct.unpack_from("<HH", book, at)
        if kind == 0 and n == 0:
            break
        if kind == 0x0200 and claim and claim[0]:
            struct.pack_into("<IIHH", book, at + 4, 0, claim[0], 0, claim[1])
            claim = None
        at += 4 + n
    book = bytes(book[:at])
    assert len(book) < 4096
    mini = book.ljust((len(book) + 63) // 64 * 64, b"\0")
    minis = len(mini) // 64
    stream_sectors = (len(mini) + 511) // 512
    end, free = 0xFFFFFFFE, 0xFFFFFFFF
    fat = [0xFFFFFFFD, end, end] + [3 + i + 1 for i in range(stream_sectors - 1)] + [end]
    fat += [free] * (128 - len(fat))
    mini_fat = [i + 1 for i in range(minis - 1)] + [end]
    mini_fat += [free] * (128 - len(mini_fat))

    def entry(name, kind, child, start, length):
        text = name.encode("utf-16-le") + b"\0\0"
        return (text.ljust(64, b"\0") + struct.pack("<HBBIII", len(text), kind, 1, free, free, child) +
                b"\0" * 36 + struct.pack("<III", start, length, 0))

    header = bytearray(512)
    header[0:8] = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
    struct.pack_into("<HHHHH", header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIIII", header, 40, 0, 1, 1, 0, 4096, 2, 1, end, 0)
    struct.pack_into("<I", header, 76, 0)
    header[80:512] = b"\xff" * 432
    directory = (entry("Root Entry", 5, 1, 3, len(mini)) + entry("Workbook", 2, free, 0, len(book)) +
                 entry("", 0, free, free, 0) * 2)
    out = (bytes(header) + struct.pack("<128I", *fat) + directory + struct.pack("<128I", *mini_fat) +
           mini.ljust(stream_sectors * 512, b"\0"))
    open(name, "wb").write(out)


def wk1_records(records):
    return b"".join(struct.pack("<HH", op, len(data)) + data for op, data in records)


def wk1_nested(name):
    # One formula cell whose byte code is a number (code 0, 8 bytes) in 20 000 parentheses (code 4), then the
    # end of the formula (code 3).
    code = b"\x00" + struct.pack("<d", 1.0) + b"\x04" * 20000 + b"\x03"
    cell = struct.pack("<BHHdH", 0x71, 0, 0, 1.0, len(code)) + code
    open(name, "wb").write(wk1_records([(0, struct.pack("<H", 0x0406)), (0x10, cell), (1, b"")]))


def wk1_many(name):
    # 1 100 001 integer cells (record 0x0D): 256 columns, as many rows as it takes.
    with open(name, "wb") as f:
        f.write(wk1_records([(0, struct.pack("<H", 0x0406))]))
        cell = struct.Struct("<HHBHHh")
        f.write(b"".join(cell.pack(0x0D, 7, 0x71, i % 256, i // 256, i % 1000) for i in range(1100001)))
        f.write(wk1_records([(1, b"")]))


def wk1_formula_cells(codes, first_row):
    # Formula cells (record 0x10) in column G from first_row on: format, column, row, the value 1 and the code.
    return [(0x10, struct.pack("<BHHdH", 0x71, 6, first_row + i, 1.0, len(code)) + code)
            for i, code in enumerate(codes)]


def nested_code(length):
    # A formula code of the given length: the number 1 (code 0, 8 bytes) in parentheses (code 4), then the end
    # of the formula (code 3).
    return b"\x00" + struct.pack("<d", 1.0) + b"\x04" * (length - 10) + b"\x03"


def wk1_formulas(name):
    # The address sheet with 25 formulas of 2 030 bytes each: every one within the length the DOS versions
    # write, together far beyond what the library reads in reasonable time.
    body = lotus_records(0x0406)[:-4]
    open(name, "wb").write(body + wk1_records(wk1_formula_cells([nested_code(2030)] * 25, 3) + [(1, b"")]))


def wk1_formula_column(name):
    # The address sheet with a column of 5 000 sound formulas of 31 bytes (the sum of five cells: a cell
    # reference is code 1 with column and row, 0x8000 marking them relative; the sum is code 9).
    ref = b"\x01" + struct.pack("<HH", 0x8000, 0x8000)
    code = ref + (ref + b"\x09") * 4 + b"\x03"
    assert len(code) == 30
    body = lotus_records(0x0406)[:-4]
    open(name, "wb").write(body + wk1_records(wk1_formula_cells([code] * 5000, 0) + [(1, b"")]))


def wk3_records(formula):
    # A Lotus 1-2-3 release 3 worksheet: the version record (0x1000 and 22 bytes of sheet layout), labels
    # (record 0x16: row, sheet, column, the alignment prefix and the text), a small number (record 0x18: the
    # value times two), a formula (record 0x19: row, sheet, column, a 10-byte value and the code), the end.
    bof = struct.pack("<HHIHBBHHBBII", 0x1000, 0x0004, 0, 2, 1, 2, 0, 0, 1, 2, 0, 0)
    records = [(0, bof), (0x16, struct.pack("<HBB", 0, 0, 0) + b"'Name\0"),
               (0x16, struct.pack("<HBB", 1, 0, 0) + b"'Meier\0"), (0x18, struct.pack("<HBBh", 1, 0, 1, 24)),
               (0x19, struct.pack("<HBB", 1, 0, 2) + b"\0" * 8 + struct.pack("<H", 0x3FFF) + formula),
               (1, b"")]
    return wk1_records(records)


def wk3(name):
    open(name, "wb").write(wk3_records(nested_code(30)))


def wk3_formula(name):
    # One formula of 10 000 bytes, which kept the library busy past a minute.
    open(name, "wb").write(wk3_records(nested_code(10000)))


def zsav_missing(name, blocks=200, variables=1):
    # An SPSS file in zlib blocks, as the public description of the format has it: a header whose case count is
    # unknown (-1), numeric variables, the end of the dictionary, then a header of the blocks (its own offset,
    # the trailer's offset and length), blocks of byte codes (255: the system-missing value, one a value), and
    # the trailer listing each block (offsets and sizes, uncompressed and compressed).
    import zlib
    header = b"$FL3" + b"@(#) SPSS DATA FILE".ljust(60) + struct.pack("<iiiiid", 2, variables, 2, 0, -1, 100.0)
    header += b"01 Jan 24" + b"00:00:00" + b" " * 64 + b"\0" * 3
    number = struct.pack("<iiiiii", 2, 0, 0, 0, (5 << 16) | (8 << 8), (5 << 16) | (8 << 8))
    names = [b"X"] if variables == 1 else [b"V%07d" % i for i in range(variables)]
    dictionary = header + b"".join(number + n.ljust(8) for n in names) + struct.pack("<ii", 999, 0)
    block_size = 0x3FF000
    block = zlib.compress(b"\xff" * block_size, 9)
    zheader_at = len(dictionary)
    data_at = zheader_at + 24
    trailer_at = data_at + len(block) * blocks
    trailer = struct.pack("<qqii", -100, 0, block_size, blocks)
    for i in range(blocks):
        trailer += struct.pack("<qqii", zheader_at + i * block_size, data_at + i * len(block), block_size,
                               len(block))
    with open(name, "wb") as f:
        f.write(dictionary + struct.pack("<qqq", zheader_at, trailer_at, len(trailer)))
        for _ in range(blocks):
            f.write(block)
        f.write(trailer)


def sav_wide(name, variables=400000):
    # An SPSS file whose dictionary describes 400 000 numeric variables (records of type 2: type, no label, no
    # missing values, print and write format F8.0, the name) and one case of them, 16 MB in all.
    header = b"$FL2" + b"@(#) SPSS DATA FILE".ljust(60) + struct.pack("<iiiiid", 2, variables, 0, 0, 1, 100.0)
    header += b"01 Jan 24" + b"00:00:00" + b" " * 64 + b"\0" * 3
    number = struct.pack("<iiiiii", 2, 0, 0, 0, (5 << 16) | (8 << 8), (5 << 16) | (8 << 8))
    with open(name, "wb") as f:
        f.write(header + b"".join(number + b"V%07d" % i for i in range(variables)) + struct.pack("<ii", 999, 0))
        f.write(struct.pack("<d", 1.0) * variables)


def mdb_damaged(name, change):
    # The Access database with one field of a page changed, as a damaged file has it: page 2 holds the catalog's
    # table definition, page 4 the address table's, page 1 the usage maps, page 5 the addresses.
    mdb(name)
    data = bytearray(open(name, "rb").read())
    change(data, lambda page, at: page * 2048 + at)
    open(name, "wb").write(data)


def catalog_map_row(data, at):
    data[at(2, 35)] = 0x7F  # the row of the catalog's usage map: beyond the rows of its page


def table_map_row(value):
    def change(data, at):
        data[at(4, 35)] = value
    return change


def map_past_end(data, at):
    # The address table's usage map (row 2 of page 1) starts its bitmap at page 100 000.
    row = struct.unpack_from("<H", data, at(1, 10 + 2 * 2))[0]
    struct.pack_into("<I", data, at(1, row + 1), 100000)


def map_on_own_page(data, at):
    struct.pack_into("<I", data, at(4, 35), 4 << 8)  # the address table's usage map on its own definition page


def rows_beyond_page(data, at):
    struct.pack_into("<H", data, at(5, 8), 0xFFFF)  # the address page claims 65 535 rows


def docx_bomb(name):
    # A small Word document whose body unpacks to 256 MiB, four times what is unpacked at most.
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        with z.open("word/document.xml", "w", force_zip64=True) as body:
            block = b" " * (1 << 20)
            for _ in range(256):
                body.write(block)


DOCX_HEAD = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:tbl>')
DOCX_TAIL = '</w:tbl><w:p/></w:body></w:document>'


def hand_docx(name, rows):
    hand_zip(name, [("[Content_Types].xml", "<Types/>"), ("word/document.xml", DOCX_HEAD + rows + DOCX_TAIL)])


def docx_deep(name):
    depth = 200000
    hand_docx(name, '<w:tr><w:tc><w:p>' + '<w:r>' * depth + '<w:t>x</w:t>' + '</w:r>' * depth +
              '</w:p></w:tc></w:tr>')


def docx_padded(name, sound=0):
    rows = "".join('<w:tr><w:tc><w:p><w:r><w:t>Name %d</w:t></w:r></w:p></w:tc></w:tr>' % r
                   for r in range(1, sound + 1))
    row = ('<w:tr><w:tc><w:tcPr><w:gridSpan w:val="999"/></w:tcPr><w:p/></w:tc>'
           '<w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr>')
    hand_docx(name, rows + row * 10000)


def sav_huge(name):
    # The SPSS file of the addresses whose header claims 2^31 - 1 cases (the case count is the 32-bit word
    # at offset 80 of the file header).
    sav(name)
    data = bytearray(open(name, "rb").read())
    data[80:84] = struct.pack("<i", 0x7FFFFFFF)
    open(name, "wb").write(data)


def mdb_huge(name):
    # The Access database whose address table's definition (page 4) claims 2^31 - 1 rows.
    mdb(name)
    data = bytearray(open(name, "rb").read())
    data[4 * 2048 + 12:4 * 2048 + 16] = struct.pack("<i", 0x7FFFFFFF)
    open(name, "wb").write(data)


def legacy_writer():
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests",
                                    "converter"))
    import legacy_tables
    return legacy_tables


LEGACY_MEMO = "T\u00fcr hinten, Hund im Hof. " * 25 + "Ende"


def dat(name):
    # A legacy address table (NAME.dat with NAME.blb): umlauts, a memo over two blob units, an empty first
    # name, a missing house number, date and memo, and a deleted row between the two live ones.
    writer = legacy_writer()
    folder, base = os.path.split(os.path.splitext(name)[0])
    columns = [("Name", "string", 50), ("Vorname", "string", 50), ("Ort", "string", 50), ("HausNr", "smallint"),
               ("Besuch", "date"), ("Saldo", "currency"), ("Bemerkung", "memo")]
    rows = [["M\u00fcller", "J\u00fcrgen", "Bad Wei\u00df", 12, datetime.date(2024, 3, 1), 1234.5, LEGACY_MEMO],
            ["Gel\u00f6scht", None, None, None, None, None, "weg"],
            ['Meier "GmbH"', "", "K\u00f6ln", None, None, -0.25, None]]
    writer.write_table(folder or ".", base, columns, rows, deleted={1})


def dat_typed(name):
    # The address table of the other sources as a legacy table: its types as the engine has them.
    writer = legacy_writer()
    folder, base = os.path.split(os.path.splitext(name)[0])
    columns = [("Name", "string", 50), ("Ort", "string", 50), ("Besuch", "date"), ("Saldo", "float"),
               ("Aktiv", "bool"), ("Nr", "int")]
    writer.write_table(folder or ".", base, columns, ROWS)


def dat_late_damaged(name):
    # 150 addresses, more than a preview shows; only the last has a memo, and the blob file ends before it.
    writer = legacy_writer()
    folder, base = os.path.split(os.path.splitext(name)[0])
    rows = [["Name %d" % i, "K\u00f6ln", None] for i in range(1, 150)] + [["Name 150", "K\u00f6ln", "letzte"]]
    writer.write_table(folder or ".", base, [("Name", "string", 50), ("Ort", "string", 50), ("Bemerkung", "memo")],
                       rows)
    blb = os.path.join(folder or ".", base + ".blb")
    with open(blb, "r+b") as f:
        f.truncate(writer.UNIT)


{"xlsx": xlsx, "dat": dat, "dat_typed": dat_typed, "dat_late_damaged": dat_late_damaged, "ods": ods, "xls": xls, "dbf": dbf,
 "dbf_cpg_1250": lambda n: dbf(n, POLISH_ROWS, "cp1250", 0, b"1250\r\n"),
 "dbf_driver_1251": lambda n: dbf(n, RUSSIAN_ROWS, "cp1251", 0xC9),
 "dbf_cpg_unknown": lambda n: dbf(n, POLISH_ROWS, "cp1250", 0xC8, b"EBCDIC-XYZ"), "sav": sav, "docx": docx, "wk1": wk1, "wq1": wq1,
 "mdb": mdb, "bomb": bomb, "docx-bomb": docx_bomb, "sav-huge": sav_huge, "mdb-huge": mdb_huge, "ods_deep": ods_deep,
 "zsav_missing": zsav_missing, "zsav_wide": lambda n: zsav_missing(n, 20, 30000), "xls_short": xls_short,
 "xls_short_claims": lambda n: xls_short(n, (65536, 256)), "xls_claims": xls_claims, "xls_exact": xls_exact, "wk1_exact": wk1_exact, "wk1_nested": wk1_nested,
 "wk1_many": wk1_many, "wk1_formulas": wk1_formulas, "wk1_formula_column": wk1_formula_column,
 "wk3": wk3, "wk3_formula": wk3_formula,
 "mdb_catalog_map_row": lambda n: mdb_damaged(n, catalog_map_row),
 "mdb_table_map_row_80": lambda n: mdb_damaged(n, table_map_row(0x80)),
 "mdb_table_map_row_ff": lambda n: mdb_damaged(n, table_map_row(0xFF)),
 "mdb_map_past_end": lambda n: mdb_damaged(n, map_past_end),
 "mdb_map_on_own_page": lambda n: mdb_damaged(n, map_on_own_page),
 "mdb_rows_beyond_page": lambda n: mdb_damaged(n, rows_beyond_page),
 "sav_wide": sav_wide, "mdb_memo": mdb_memo, "mdb_memo_loop": mdb_memo_loop,
 "mdb_properties_loop": mdb_properties_loop,
 "ods_padded": ods_padded, "xlsx_padded": xlsx_padded, "docx_deep": docx_deep, "docx_padded": docx_padded,
 "ods_late_padded": lambda n: ods_padded(n, 150), "xlsx_late_padded": lambda n: xlsx_padded(n, 150),
 "docx_late_padded": lambda n: docx_padded(n, 150)}[sys.argv[1]](sys.argv[2])
