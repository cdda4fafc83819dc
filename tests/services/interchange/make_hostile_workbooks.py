# Writes workbooks made to exhaust a reader's memory, each streamed part by
# part with Python's zipfile (an independent writer) so this script never
# holds one inflated either:
#   bomb.xlsx      a few megabytes whose shared strings inflate to over a
#                  gigabyte of one repeated letter, in one cell
#   onecell.xlsx   shared strings of one cell of nearly 1 GiB of varied text,
#                  stored at well under 200:1
#   gibrows.xlsx   a sheet part of 1 GiB of product rows, at under 200:1
#   manyrows.xlsx  some 80 MB on disk: one sheet of 5 million distinct
#                  product rows
#   caprows.xlsx   one sheet of exactly 1,048,576 rows (a worksheet's most):
#                  the header and 1,048,575 distinct products
#   make_hostile_workbooks.py <folder> [manyrows]
#   make_hostile_workbooks.py <folder> --only caprows
import random
import sys
import zipfile

folder = sys.argv[1]
MIB = 1024 * 1024

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/'
                 '2006/content-types"/>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/'
            'spreadsheetml/2006/main"><sheets><sheet name="Stock" sheetId="1"/></sheets></workbook>')
HEAD = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.openxml'
        'formats.org/spreadsheetml/2006/main"><sheetData>')
HEADER_ROW = ('<row r="1"><c r="A1" t="inlineStr"><is><t>Item Name</t></is></c><c r="B1" t="inlineStr"><is><t>SKU'
              '</t></is></c><c r="C1" t="inlineStr"><is><t>Sales Price</t></is></c></row>')
SST_HEAD = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
            '2006/main" count="1" uniqueCount="1"><si><t>')
SST_TAIL = '</t></si></sst>'
ONE_SHARED_CELL = HEAD + '<row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>'


def package(name, parts, level=6):
    """parts: (part name, iterable of byte chunks)."""
    with zipfile.ZipFile(folder + '/' + name, 'w', zipfile.ZIP_DEFLATED, compresslevel=level) as z:
        z.writestr('[Content_Types].xml', CONTENT_TYPES)
        z.writestr('xl/workbook.xml', WORKBOOK)
        for part, chunks in parts:
            with z.open(part, 'w', force_zip64=True) as out:
                for chunk in chunks:
                    out.write(chunk)


def repeated(head, block, total, tail):
    yield head.encode()
    left = total - len(head) - len(tail)
    while left > 0:
        piece = block[:left]
        yield piece
        left -= len(piece)
    yield tail.encode()


rng = random.Random(7)


def product_rows(count):
    yield (HEAD + HEADER_ROW).encode()
    batch = []
    for i in range(count):
        batch.append('<row><c t="inlineStr"><is><t>Item %04x %d</t></is></c><c t="inlineStr"><is><t>S%07d'
                     '</t></is></c><c><v>%d.%02d</v></c></row>'
                     % (rng.getrandbits(16), i, i, 100 + i % 997, i % 100))
        if len(batch) == 20000:
            yield ''.join(batch).encode()
            batch = []
    yield (''.join(batch) + '</sheetData></worksheet>').encode()


if sys.argv[2:] == ['--only', 'caprows']:
    package('caprows.xlsx', [('xl/worksheets/sheet1.xml', product_rows(1048575))], level=6)
    sys.exit(0)
# 16 KiB of random letters, repeated: each repeat is found in the inflater's
# window, so the part stores at some 80:1.
varied = bytes(rng.choice(b'abcdefghijklmnopqrstuvwxyz ') for _ in range(16 * 1024)) * 64

package('bomb.xlsx', [('xl/sharedStrings.xml', repeated(SST_HEAD, b'A' * MIB, 1536 * MIB, SST_TAIL)),
                      ('xl/worksheets/sheet1.xml', [ONE_SHARED_CELL.encode()])], level=9)
package('onecell.xlsx', [('xl/sharedStrings.xml', repeated(SST_HEAD, varied, 1023 * MIB, SST_TAIL)),
                         ('xl/worksheets/sheet1.xml', [ONE_SHARED_CELL.encode()])], level=1)

rows = []
for i in range(200):
    rows.append('<row><c t="inlineStr"><is><t>Product %s %d</t></is></c><c t="inlineStr"><is><t>SKU-%07d</t></is>'
                '</c><c><v>%d.%02d</v></c></row>' % ('%08x' % rng.getrandbits(32), i, i, 100 + i, i % 100))
block = ''.join(rows).encode()
package('gibrows.xlsx', [('xl/worksheets/sheet1.xml',
                          repeated(HEAD + HEADER_ROW, block * (MIB // len(block) + 1), 1024 * MIB,
                                   '</sheetData></worksheet>'))], level=1)

if len(sys.argv) > 2 and sys.argv[2] == 'manyrows':
    package('manyrows.xlsx', [('xl/worksheets/sheet1.xml', product_rows(5_000_000))], level=6)
