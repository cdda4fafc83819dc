# A workbook of a shop's books from elsewhere, of three sheets: "Customers"
# (Name, Phone, Email), "Products" (Item Name, SKU, Sales Price, Purchase Cost,
# Qty On Hand) and "Transactions" (one invoice a row, to the customers in
# turn), N rows in all: a fifth customers, two fifths products, two fifths
# invoices. Each sheet part is written a block of rows at a time, so the rows
# never sit in memory whole.
#   make_accounting_workbook.py <path> <N>
import sys
import zipfile

path, n = sys.argv[1], int(sys.argv[2])
customers = n // 5
products = (n - customers) // 2
invoices = n - customers - products
NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'


def text(value):
    return '<c t="inlineStr"><is><t>%s</t></is></c>' % value


def number(value):
    return '<c><v>%s</v></c>' % value


def sheet(z, index, header, count, row):
    with z.open('xl/worksheets/sheet%d.xml' % index, 'w', force_zip64=True) as part:
        part.write(('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="%s"><sheetData>'
                    '<row r="1">%s</row>' % (NS, ''.join(text(h) for h in header))).encode())
        block = []
        for i in range(count):
            block.append('<row r="%d">%s</row>' % (i + 2, row(i)))
            if len(block) == 10000:
                part.write(''.join(block).encode())
                block = []
        part.write((''.join(block) + '</sheetData></worksheet>').encode())


with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.'
               'openxmlformats.org/package/2006/content-types"/>')
    z.writestr('xl/workbook.xml', '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s"><sheets>'
               '<sheet name="Customers" sheetId="1"/><sheet name="Products" sheetId="2"/>'
               '<sheet name="Transactions" sheetId="3"/></sheets></workbook>' % NS)
    sheet(z, 1, ['Name', 'Phone', 'Email'], customers,
          lambda i: text('Customer %d' % i) + text('+2547%08d' % i) + text('c%d@example.com' % i))
    sheet(z, 2, ['Item Name', 'SKU', 'Sales Price', 'Purchase Cost', 'Qty On Hand'], products,
          lambda i: text('Product %d' % i) + text('SKU-%07d' % i) + number('%d.5' % (100 + i % 900)) +
          number(60 + i % 500) + number(i % 70))
    sheet(z, 3, ['Date', 'Transaction Type', 'Num', 'Name', 'Memo/Description', 'Account', 'Amount'], invoices,
          lambda i: text('%02d/%02d/2025' % (1 + i % 12, 1 + i % 28)) + text('Invoice') + text('INV-%07d' % i) +
          text('Customer %d' % (i % max(customers, 1))) + text('Cement and paint') + text('Sales') +
          number('%d.50' % (500 + i % 100)))
