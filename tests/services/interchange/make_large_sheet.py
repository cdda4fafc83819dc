# Writes a workbook of one product sheet of some 10 MB on disk whose sheet
# inflates past 64 MiB of XML, and one whose package holds more parts than a
# workbook may, with Python's zipfile (an independent writer).
#   make_large_sheet.py <folder> <rows>
import hashlib
import sys
import zipfile

folder, rows = sys.argv[1], int(sys.argv[2])

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/'
                 '2006/content-types"/>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/'
            'spreadsheetml/2006/main"><sheets><sheet name="Stock" sheetId="1"/></sheets></workbook>')


def text_cell(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)


parts = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.openxml'
         'formats.org/spreadsheetml/2006/main"><sheetData>',
         '<row r="1">' + ''.join(text_cell('%s1' % c, t) for c, t in
                                 zip('ABCDE', ('Item Name', 'SKU', 'Sales Price', 'Qty On Hand', 'Note'))) + '</row>']
for i in range(rows):
    r = i + 2
    digest = hashlib.sha1(str(i).encode()).hexdigest()[:12]
    parts.append('<row r="%d">%s%s<c r="C%d"><v>%d.%02d</v></c><c r="D%d"><v>%d</v></c>%s</row>' % (
        r, text_cell('A%d' % r, 'Product %s %d' % (digest, i)), text_cell('B%d' % r, 'SKU-%07d' % i),
        r, 100 + i % 997, i % 100, r, i % 500, text_cell('E%d' % r, 'Bag %d kg' % (i % 50))))
parts.append('</sheetData></worksheet>')
sheet = ''.join(parts).encode()
with zipfile.ZipFile(folder + '/large.xlsx', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', CONTENT_TYPES)
    z.writestr('xl/workbook.xml', WORKBOOK)
    z.writestr('xl/worksheets/sheet1.xml', sheet)

# A package of ten thousand and one parts.
with zipfile.ZipFile(folder + '/manyparts.xlsx', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('[Content_Types].xml', CONTENT_TYPES)
    z.writestr('xl/workbook.xml', WORKBOOK)
    for i in range(10000):
        z.writestr('xl/media/p%d.xml' % i, '')
print(len(sheet))
