#!/usr/bin/python3
"""Reads a workbook with an outside library and prints the cells of its first sheet, a line
per row, the cells separated by commas: .xlsx through openpyxl, .ods through odfpy (Debian's
python3-openpyxl and python3-odf). Exit code 3 when the library is not installed, 1 when the
file cannot be read.
"""
import sys


def xlsx_rows(path):
    import openpyxl

    sheet = openpyxl.load_workbook(path).worksheets[0]
    for row in sheet.iter_rows(values_only=True):
        yield ["" if value is None else str(value) for value in row]


def ods_rows(path):
    from odf import opendocument, teletype
    from odf.namespaces import OFFICENS, TABLENS
    from odf.table import Table, TableCell, TableRow

    sheet = opendocument.load(path).spreadsheet.getElementsByType(Table)[0]
    for row in sheet.getElementsByType(TableRow):
        cells = []
        for cell in row.getElementsByType(TableCell):
            kind = cell.attributes.get((OFFICENS, "value-type"))
            if kind in ("float", "percentage", "currency"):
                value = cell.attributes.get((OFFICENS, "value"))
            elif kind == "date":
                value = cell.attributes.get((OFFICENS, "date-value"))
            else:
                value = "\n".join(teletype.extractText(p) for p in cell.childNodes)
            repeat = int(cell.attributes.get((TABLENS, "number-columns-repeated"), "1"))
            cells += [value or ""] * min(repeat, 100)
        yield cells


def main():
    path = sys.argv[1]
    try:
        rows = xlsx_rows if path.endswith(".xlsx") else ods_rows
        for row in rows(path):
            while row and row[-1] == "":
                row.pop()
            print(",".join(row))
    except ImportError as error:
        print(f"missing: {error.name}", file=sys.stderr)
        return 3
    except Exception as error:  # anything the library refuses the file with
        print(f"{type(error).__name__}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
