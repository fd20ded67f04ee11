"""Reads a file written by the export with an independent reader and prints its rows, one line a row, cells
separated by " | ", each cell as repr() of the value the reader gives, so the test compares types as well. With "formats" after
the file, the display forms of the date and time cells follow (xlsx: number formats; ods: data styles).

usage: read_export.py xlsx|ods|dbf|docx|xls|xml FILE
"""
import datetime
import re
import sys


def xlsx(name):
    import openpyxl
    book = openpyxl.load_workbook(name)
    sheet = book.worksheets[0]
    print("sheet", sheet.title)
    for row in sheet.iter_rows(values_only=True):
        yield row


def ods(name):
    from odf.opendocument import load
    from odf.table import Table, TableRow, TableCell
    from odf import teletype
    from odf.namespaces import TEXTNS
    doc = load(name)
    table = doc.spreadsheet.getElementsByType(Table)[0]
    print("sheet", table.getAttribute("name"))
    for row in table.getElementsByType(TableRow):
        cells = []
        for cell in row.getElementsByType(TableCell):
            kind = cell.getAttribute("valuetype")
            if kind == "float":
                cells.append(float(cell.getAttribute("value")))
            elif kind == "string":
                # A cell's text is its paragraphs, one a line.
                cells.append("\n".join(teletype.extractText(p) for p in cell.childNodes
                                       if p.qname == (TEXTNS, "p")))
            elif kind == "date":
                value = cell.getAttribute("datevalue")
                cells.append(datetime.datetime.fromisoformat(value) if "T" in value
                             else datetime.date.fromisoformat(value))
            elif kind == "time":
                h, m, sec = re.fullmatch(r"PT(\d+)H(\d+)M([\d.]+)S", cell.getAttribute("timevalue")).groups()
                whole, _, fraction = sec.partition(".")
                cells.append(datetime.time(int(h), int(m), int(whole), int((fraction + "000000")[:6])))
            else:
                cells.append(None)
        yield tuple(cells)


def xml_rows(name):
    # expat, through the standard library: a file it refuses fails the script.
    import xml.etree.ElementTree as ElementTree
    root = ElementTree.parse(name).getroot()
    print("root", root.tag)
    rows = list(root)
    if rows:
        print("columns", [(c.tag, c.get("caption")) for c in rows[0]])
    for row in rows:
        yield tuple(c.text or "" for c in row)


def xlsx_formats(name):
    import openpyxl
    sheet = openpyxl.load_workbook(name).worksheets[0]
    return sorted({c.number_format for row in sheet.iter_rows() for c in row if c.is_date})


def ods_formats(name):
    from odf.opendocument import load
    from odf import number
    from odf.namespaces import NUMBERNS
    doc = load(name)
    out = []
    for kind in (number.DateStyle, number.TimeStyle):
        for style in doc.automaticstyles.getElementsByType(kind):
            parts = []
            for part in style.childNodes:
                tag = part.qname[1]
                long = part.attributes.get((NUMBERNS, "style")) == "long"
                parts.append(str(part) if tag == "text" else tag + ("+" if long else ""))
            out.append(" ".join(parts))
    return out


def dbf(name):
    import dbfread
    table = dbfread.DBF(name, encoding="cp1252", load=True)
    print("fields", [(f.name, f.type) for f in table.fields])
    for record in table.records:
        yield tuple(record.values())


def docx(name):
    import docx as word
    doc = word.Document(name)
    print("tables", len(doc.tables))
    for row in doc.tables[0].rows:
        yield tuple(cell.text for cell in row.cells)


def xls(name):
    import xlrd
    book = xlrd.open_workbook(name, formatting_info=True)
    sheet = book.sheet_by_index(0)
    print("sheet", sheet.name)
    for r in range(sheet.nrows):
        cells = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_DATE:
                day, fraction = divmod(cell.value, 1)
                when = xlrd.xldate.xldate_as_datetime(cell.value, book.datemode)
                cells.append(when.time() if day == 0 else when.date() if fraction == 0 else when)
            elif cell.ctype == xlrd.XL_CELL_EMPTY:
                cells.append(None)
            else:
                cells.append(cell.value)
        yield tuple(cells)


def xls_formats(name):
    import xlrd
    book = xlrd.open_workbook(name, formatting_info=True)
    sheet = book.sheet_by_index(0)
    return sorted({book.format_map[book.xf_list[sheet.cell_xf_index(r, c)].format_key].format_str
                   for r in range(sheet.nrows) for c in range(sheet.ncols)
                   if sheet.cell(r, c).ctype == xlrd.XL_CELL_DATE})


kind, name = sys.argv[1], sys.argv[2]
if sys.argv[3:] == ["formats"]:
    for line in {"xlsx": xlsx_formats, "ods": ods_formats, "xls": xls_formats}[kind](name):
        print(line)
    sys.exit(0)
for row in {"xlsx": xlsx, "ods": ods, "dbf": dbf, "docx": docx, "xls": xls, "xml": xml_rows}[kind](name):
    print(" | ".join(repr(c) for c in row))
