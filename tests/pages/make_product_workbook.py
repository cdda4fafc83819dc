# A product workbook of one sheet "Stock": a header (Item Name, SKU, Sales
# Price) and N distinct products S0..S(N-1), its sheet part written a block
# of rows at a time, so a worksheet's most rows never sit in memory whole.
#   make_product_workbook.py <path> <N>
import sys
import zipfile

path, n = sys.argv[1], int(sys.argv[2])
NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.'
               'openxmlformats.org/package/2006/content-types"/>')
    z.writestr('xl/workbook.xml', '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s"><sheets>'
               '<sheet name="Stock" sheetId="1"/></sheets></workbook>' % NS)
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as part:
        part.write(('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="%s"><sheetData>'
                    '<row r="1"><c r="A1" t="inlineStr"><is><t>Item Name</t></is></c><c r="B1" t="inlineStr"><is>'
                    '<t>SKU</t></is></c><c r="C1" t="inlineStr"><is><t>Sales Price</t></is></c></row>' % NS).encode())
        block = []
        for i in range(n):
            block.append('<row r="%d"><c t="inlineStr"><is><t>Product %d</t></is></c><c t="inlineStr"><is><t>S%d'
                         '</t></is></c><c><v>%d.5</v></c></row>' % (i + 2, i, i, 50 + i % 900))
            if len(block) == 10000:
                part.write(''.join(block).encode())
                block = []
        part.write((''.join(block) + '</sheetData></worksheet>').encode())
