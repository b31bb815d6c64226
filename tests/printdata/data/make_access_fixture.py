#!/usr/bin/env python3
"""Writes products.mdb, the small Access (Jet 3) database that the database-source tests read.

No tool on the build machine writes Access files (mdbtools only reads them), so this script lays
out the pages itself, after the file format notes that ship with mdbtools (HACKING.md): a header
page, a data page holding the tables' page-usage maps, then for MSysObjects and each table one
table-definition page and one data page. Rows are short (under 256 bytes, so Jet 3 needs no jump
table), there are no indexes, and memo values are stored inline in their row.

Run it once and check in its output:  python3 make_access_fixture.py products.mdb
and, for the same database guarded by the password "Kestrel 7":
python3 make_access_fixture.py products-password.mdb "Kestrel 7"
"""
import struct
import sys

PAGE = 2048
T_BOOL, T_INT, T_LONG, T_DOUBLE, T_DATE = 0x01, 0x03, 0x04, 0x07, 0x08
T_TEXT, T_OLE, T_MEMO = 0x0A, 0x0B, 0x0C
FIXED_SIZE = {T_BOOL: 0, T_INT: 2, T_LONG: 4, T_DOUBLE: 8, T_DATE: 8}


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


def header_page(password=""):
    page = bytearray(PAGE)
    page[0:4] = b"\x00\x01\x00\x00"
    page[4:20] = b"Standard Jet DB\x00"
    page[0x14] = 0  # Jet 3
    plain = bytearray(126)  # the block from 0x18, kept under RC4
    struct.pack_into("<H", plain, 0x3A - 0x18, 0x409)  # sort order
    struct.pack_into("<H", plain, 0x3C - 0x18, 1252)  # code page
    struct.pack_into("<I", plain, 0x3E - 0x18, 0)  # database key: pages not encrypted
    # Jet 3 keeps the password (up to 20 characters) at 0x42, inside the RC4 block.
    secret = password.encode("cp1252")
    assert len(secret) <= 20
    plain[0x42 - 0x18:0x42 - 0x18 + len(secret)] = secret
    page[0x18:0x18 + 126] = rc4(struct.pack("<I", 0x6B39DAC7), bytes(plain))
    return page


def data_page(tdef_page, rows):
    page = bytearray(PAGE)
    page[0] = 0x01
    page[1] = 0x01
    struct.pack_into("<I", page, 4, tdef_page)
    struct.pack_into("<H", page, 8, len(rows))
    end = PAGE
    for i, row in enumerate(rows):
        start = end - len(row)
        page[start:end] = row
        struct.pack_into("<H", page, 10 + 2 * i, start)
        end = start
    struct.pack_into("<H", page, 2, end - (10 + 2 * len(rows)))
    return page


def usage_map(pages):
    bitmap = bytearray(64)
    for number in pages:
        bitmap[number // 8] |= 1 << (number % 8)
    return b"\x00" + struct.pack("<I", 0) + bytes(bitmap)


class Table:
    def __init__(self, name, columns, rows, system=False):
        self.name, self.columns, self.rows, self.system = name, columns, rows, system

    def tdef_page(self, usage_ref, free_ref):
        fixed_offset = 0
        var_number = 0
        entries = b""
        names = b""
        for number, (name, kind, size) in enumerate(self.columns):
            fixed = kind in FIXED_SIZE
            flags = 0x02 | (0x01 if fixed else 0)
            length = FIXED_SIZE[kind] if fixed else size
            entries += struct.pack("<BHHHHHHBHH", kind, number, 0 if fixed else var_number,
                                   number, 0x409, 1252 if kind in (T_TEXT, T_MEMO) else 0, 0,
                                   flags, fixed_offset if fixed else 0, length)
            if fixed:
                fixed_offset += FIXED_SIZE[kind]
            else:
                var_number += 1
            encoded = name.encode("cp1252")
            names += bytes([len(encoded)]) + encoded
        body = struct.pack("<IIBHHHIIII", len(self.rows), 0, 0x53 if self.system else 0x4E,
                           len(self.columns), var_number, len(self.columns), 0, 0,
                           usage_ref, free_ref)
        body += entries + names + b"\xff\xff"
        page = bytearray(PAGE)
        page[0:4] = b"\x02\x01VC"
        struct.pack_into("<I", page, 8, len(body) + 4)
        page[12:12 + len(body)] = body
        return page

    def row(self, values):
        fixed = b""
        variable = []
        present = []
        for (name, kind, size), value in zip(self.columns, values):
            present.append(value is not None and (kind != T_BOOL or value))
            if kind in FIXED_SIZE:
                if kind == T_LONG:
                    fixed += struct.pack("<i", value or 0)
                elif kind == T_INT:
                    fixed += struct.pack("<h", value or 0)
                elif kind in (T_DOUBLE, T_DATE):  # a date: days since 30 December 1899
                    fixed += struct.pack("<d", value or 0.0)
            elif value is None:
                variable.append(b"")
            elif kind == T_MEMO:
                text = value.encode("cp1252")
                # Inline memo: 3-byte length, flag 0x80, then 8 bytes unused by inline values.
                variable.append(struct.pack("<I", len(text) | 0x80000000) + bytes(8) + text)
            else:
                variable.append(value.encode("cp1252"))
        row = bytearray([len(self.columns)]) + fixed
        offsets = []
        for data in variable:
            offsets.append(len(row))
            row += data
        eod = len(row)
        row.append(eod)
        for offset in reversed(offsets):
            row.append(offset)
        row.append(len(variable))
        mask = bytearray((len(self.columns) + 7) // 8)
        for number, flag in enumerate(present):
            if flag:
                mask[number // 8] |= 1 << (number % 8)
        row += mask
        assert len(row) < 256, "Jet 3 rows above 255 bytes need a jump table"
        return bytes(row)


def build(path, password=""):
    products = Table("Products", [("Id", T_LONG, 4), ("Name", T_TEXT, 50), ("Price", T_DOUBLE, 8),
                                  ("InStock", T_BOOL, 0), ("Notes", T_MEMO, 0),
                                  ("Added", T_DATE, 8)], [
        (1, "Apple", 1.25, True, "hello", 45000.5),
        (2, "Pear", 2.5, False, "data:image/png;base64,iVBORw0KGgo=", None),
        (3, "Plum", 3.75, True, None, 45001.0),
    ])
    lines = Table("Order Lines", [("Item", T_TEXT, 50), ("unit price", T_DOUBLE, 8)], [
        ("Apple", 1.25),
        ("Plum", 3.75),
    ])
    tables = [products, lines]
    # Pages: 0 header, 1 usage maps, 2/3 MSysObjects, then definition and data page per table.
    catalog = Table("MSysObjects", [("Id", T_LONG, 4), ("ParentId", T_LONG, 4),
                                    ("Name", T_TEXT, 64), ("Type", T_INT, 2),
                                    ("Flags", T_LONG, 4), ("LvProp", T_OLE, 0)], [], system=True)
    catalog.rows = [(2, 0, "MSysObjects", 1, -2147483646, None)]
    for index, table in enumerate(tables):
        catalog.rows.append((4 + 2 * index, 0, table.name, 1, 0, None))
    everything = [catalog] + tables
    maps = []
    for index, table in enumerate(everything):
        maps.append(usage_map([3 + 2 * index]))
        maps.append(usage_map([]))
    pages = [header_page(password), data_page(0, maps)]
    for index, table in enumerate(everything):
        tdef = 2 + 2 * index
        pages.append(table.tdef_page((1 << 8) | (2 * index), (1 << 8) | (2 * index + 1)))
        pages.append(data_page(tdef, [table.row(values) for values in table.rows]))
    with open(path, "wb") as out:
        for page in pages:
            out.write(page)


if __name__ == "__main__":
    build(sys.argv[1] if len(sys.argv) > 1 else "products.mdb",
          sys.argv[2] if len(sys.argv) > 2 else "")
