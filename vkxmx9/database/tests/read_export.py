"""Reads a file written by the export with an independent reader and prints its rows, one line a row, cells
separated by " | ", each cell as repr() of the value the reader gives, so the test compares types as well.

usage: read_export.py xlsx|ods|dbf|docx FILE
"""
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
                cells.append(teletype.extractText(cell))
            else:
                cells.append(None)
        yield tuple(cells)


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


kind, name = sys.argv[1], sys.argv[2]
for row in {"xlsx": xlsx, "ods": ods, "dbf": dbf, "docx": docx}[kind](name):
    print(" | ".join(repr(c) for c in row))
