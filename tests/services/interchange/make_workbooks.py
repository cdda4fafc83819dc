# Writes the workbooks the XLSX reader test reads, with openpyxl (an
# independent writer) and Python's zipfile, and what openpyxl reads back
# from each as JSON, so the test compares our rows with another reader's.
#   make_workbooks.py <folder>
import datetime
import io
import json
import re
import sys
import zipfile

from openpyxl import Workbook, load_workbook

folder = sys.argv[1]


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek back in: it then writes every entry's
    sizes and CRC in a data descriptor after the data."""

    def __init__(self, target):
        self.target = target

    def writable(self):
        return True

    def write(self, b):
        return self.target.write(b)


def shared_strings(parts, sheet, rich_text, once=False):
    """Turns the inline strings of one sheet into shared strings; the cell
    whose text is `rich_text` becomes a string item of two runs. With `once`
    equal texts share one item, as Excel writes them."""
    strings = []

    def to_shared(m):
        text = m.group(2)
        if once and text in strings:
            return '<c r="%s" t="s"><v>%d</v></c>' % (m.group(1), strings.index(text))
        strings.append(text)
        return '<c r="%s" t="s"><v>%d</v></c>' % (m.group(1), len(strings) - 1)

    xml = parts[sheet].decode()
    xml = re.sub(r'<c r="([A-Z]+[0-9]+)"[^>]*t="inlineStr"[^>]*><is><t(?: xml:space="preserve")?>([^<]*)</t></is></c>',
                 to_shared, xml)
    parts[sheet] = xml.encode()
    items = []
    for s in strings:
        if s == rich_text:
            half = len(s) // 2
            items.append('<si><r><t xml:space="preserve">%s</t></r><r><rPr><b/></rPr><t>%s</t></r></si>'
                         % (s[:half], s[half:]))
        else:
            items.append('<si><t>%s</t></si>' % s)
    parts['xl/sharedStrings.xml'] = (
        '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
        ' count="%d" uniqueCount="%d">%s</sst>' % (len(items), len(items), ''.join(items))).encode()
    types = parts['[Content_Types].xml'].decode().replace(
        '</Types>', '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
        'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    parts['[Content_Types].xml'] = types.encode()
    rels = parts['xl/_rels/workbook.xml.rels'].decode().replace(
        '</Relationships>', '<Relationship Id="rIdStrings" Type="http://schemas.openxmlformats.org/officeDocument/'
        '2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    parts['xl/_rels/workbook.xml.rels'] = rels.encode()


def read_parts(path):
    with zipfile.ZipFile(path) as z:
        return {n: z.read(n) for n in z.namelist()}


def write_streamed(path, parts):
    with open(path, 'wb') as f:
        with zipfile.ZipFile(Unseekable(f), 'w', zipfile.ZIP_DEFLATED) as z:
            for name, data in parts.items():
                z.writestr(name, data)


def save_both_ways(wb, inline_path, shared_path, rich_text, once=False):
    """Saves `wb` as openpyxl writes it (inline strings) and again, streamed,
    with the first sheet's strings made shared; returns the second's parts."""
    wb.save(inline_path)
    parts = read_parts(inline_path)
    shared_strings(parts, 'xl/worksheets/sheet1.xml', rich_text, once)
    write_streamed(shared_path, parts)
    return parts


def cell_text(v):
    if v is None:
        return ''
    if isinstance(v, datetime.datetime):
        return v.date().isoformat()
    if isinstance(v, datetime.date):
        return v.isoformat()
    if isinstance(v, bool):
        return '1' if v else '0'
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return str(v)


def read_back(path):
    wb = load_workbook(path)
    sheets = []
    for ws in wb.worksheets:
        rows = []
        for row in ws.iter_rows(values_only=True):
            cells = [cell_text(v) for v in row]
            while cells and cells[-1] == '':
                cells.pop()
            if any(cells):
                rows.append(cells)
        if rows:
            sheets.append([ws.title, rows])
    return sheets


# The books of a small shop: customers with a gap in their columns, products
# with numbers and a date, eight empty sheets, and suppliers on sheet10 (which
# must come after sheet2).
wb = Workbook()
customers = wb.active
customers.title = 'Customers'
customers.append(['Customer', 'Phone', 'Email', 'Open Balance'])
customers.append(['Amani Hardware Ltd', '+254 711 204118', 'accounts@amani.example', 1250.5])
customers['A3'] = 'Baraka Stores'
customers['D3'] = 0
products = wb.create_sheet('Products')
products.append(['Item Name', 'SKU', 'Sales Price', 'Purchase Cost', 'Qty On Hand', 'Date Added'])
products.append(['Bamburi Cement 50kg', 'CEM-50', 850, 720.25, 120, datetime.date(2024, 2, 29)])
products.append(['Crown Paint 4L', 'PNT-4', 2450, 1980, 36, datetime.date(2023, 12, 31)])
for i in range(3, 10):
    wb.create_sheet('Blank %d' % i)
suppliers = wb.create_sheet('Suppliers')
suppliers.append(['Vendor', 'Phone', 'Terms', 'Open Balance'])
suppliers.append(['Rift Valley Wholesalers', '+254 733 118902', 'Net 15', 4000])
plain = folder + '/plain.xlsx'
books = folder + '/books.xlsx'
parts = save_both_ways(wb, plain, books, 'Amani Hardware Ltd')

# Damaged packages.
good = open(books, 'rb').read()
open(folder + '/truncated.xlsx', 'wb').write(good[:len(good) * 3 // 5])

bomb = dict(parts)
bomb['xl/worksheets/sheet1.xml'] = parts['xl/worksheets/sheet1.xml'].replace(
    b'<sheetData>', b'<sheetData>' + b' ' * (40 * 1024 * 1024))
write_streamed(folder + '/bomb.xlsx', bomb)

cut = dict(parts)
sheet = parts['xl/worksheets/sheet2.xml'].decode()
cut['xl/worksheets/sheet2.xml'] = sheet[:sheet.index('<row r="3"') + 40].encode()
write_streamed(folder + '/cutxml.xlsx', cut)

# A package whose headers claim its sheet inflates to 4 GB.
with zipfile.ZipFile(folder + '/claims4gb.xlsx', 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data in parts.items():
        z.writestr(name, data)
claim = bytearray(open(folder + '/claims4gb.xlsx', 'rb').read())
name = b'xl/worksheets/sheet1.xml'


def claim_size(signature, name_length_at, name_at, size_at):
    """Writes 4 GB into the uncompressed-size field of every header of
    `signature` that names the sheet."""
    pos = 0
    while True:
        pos = claim.find(signature, pos)
        if pos < 0:
            return
        n = int.from_bytes(claim[pos + name_length_at:pos + name_length_at + 2], 'little')
        if claim[pos + name_at:pos + name_at + n] == name:
            claim[pos + size_at:pos + size_at + 4] = (0xFFFFFFF0).to_bytes(4, 'little')
        pos += 4


claim_size(b'PK\x03\x04', 26, 30, 22)  # local headers
claim_size(b'PK\x01\x02', 28, 46, 24)  # central directory
open(folder + '/claims4gb.xlsx', 'wb').write(bytes(claim))

# A sheet many inflate steps long, with text beyond ASCII, so tags, cells and
# multi-byte characters fall across the steps the reader is fed in; once with
# inline and once with shared strings.
stock = Workbook()
ws = stock.active
ws.title = 'Stock'
ws.append(['Item Name', 'SKU', 'Sales Price', 'Note'])
for i in range(6000):
    ws.append(['Unga wa ngano ½ kg — café №%d' % i, 'SKU-%05d' % i, 100 + i % 97 + 0.25, 'Größe ✓ 🧱 %d' % (i * 7)])
long_inline = folder + '/long.xlsx'
long_shared = folder + '/longshared.xlsx'
save_both_ways(stock, long_inline, long_shared, 'SKU-00042')

def one_sheet_both_ways(title, rows, name, rich_text, once=False):
    """A workbook of one sheet of `rows`, saved inline as <name>.xlsx and
    with shared strings as <name>shared.xlsx; returns both paths."""
    wb = Workbook()
    ws = wb.active
    ws.title = title
    for row in rows:
        ws.append(row)
    inline, shared = folder + '/%s.xlsx' % name, folder + '/%sshared.xlsx' % name
    save_both_ways(wb, inline, shared, rich_text, once)
    return inline, shared


# Text cells padded with white space beyond ASCII (no-break, em and
# ideographic spaces), inline and shared: a text keeps its blanks as the cell
# holds them (the mapping trims what is no name).
spaced_inline, spaced_shared = one_sheet_both_ways(
    'Products', [['Item Name', 'SKU', 'Sales Price'], ['\u00a0Bamburi Cement 50kg\u00a0', '\u3000CEM-50', 850],
                 ['Crown Paint 4L\u2003', 'PNT-4', 2450]], 'spaced', 'PNT-4')

# One shared string given by row after row of a column, others between its
# runs, one with blanks at its ends given again after them, a blank cell
# between, and the same text in another column: each cell reads the text it
# names.
repeated_rows = [['Item Name', 'SKU', 'Sales Price', 'Category', 'Unit']]
for i in range(300):
    category = 'Hardware' if i % 7 else ('\u00a0Paint and brushes\u3000' if i % 2 else 'Timber')
    repeated_rows.append(['Bolt %d' % i, 'B-%03d' % i, 10 + i, category,
                          None if i % 5 == 0 else ('Hardware' if i % 11 == 0 else 'pcs')])
repeated_inline, repeated_shared = one_sheet_both_ways('Products', repeated_rows, 'repeated', 'B-007', once=True)

def prefix_elements(xml):
    """Puts every element of a part under the prefix x, as some writers do."""
    xml = xml.replace('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"',
                      'xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"', 1)
    return re.sub(r'<(/?)([A-Za-z][A-Za-z0-9]*)(?=[\s>/])', r'<\1x:\2', xml)


# The books again, the first sheet and the shared strings with prefixed
# elements: the same rows.
prefixed = dict(parts)
for part in ('xl/worksheets/sheet1.xml', 'xl/sharedStrings.xml'):
    prefixed[part] = prefix_elements(parts[part].decode()).encode()
write_streamed(folder + '/prefixed.xlsx', prefixed)

# The books with a first sheet whose entities would expand a billion times.
laughs = dict(parts)
doctype = ('<!DOCTYPE worksheet [<!ENTITY a0 "lolololololololololo">' +
           ''.join('<!ENTITY a%d "%s">' % (i, ('&a%d;' % (i - 1)) * 10) for i in range(1, 10)) + ']>')
xml = parts['xl/worksheets/sheet1.xml'].decode()
xml = xml.replace('?>', '?>' + doctype, 1) if xml.startswith('<?xml') else doctype + xml
laughs['xl/worksheets/sheet1.xml'] = xml.replace('<v>1</v>', '<v>&a9;</v>', 1).encode()
write_streamed(folder + '/entities.xlsx', laughs)

# Customers only, in shared strings: a workbook that holds no product.
one_sheet_both_ways('Customers', [['Customer', 'Phone', 'Open Balance'], ['Amani Hardware Ltd', '+254 711 204118', 1250.5],
                                  ['Baraka Stores', '+254 722 000111', 0]], 'customers', 'Baraka Stores')

# A row far longer than the steps rows are handed on in: sixty cells of
# twenty thousand characters each, beyond ASCII too, between short rows;
# inline and shared.
wide = Workbook()
ws = wide.active
ws.title = 'Wide'
ws.append(['Item Name', 'SKU', 'Sales Price'])
ws.append(['Short %d' % i for i in range(3)])
ws.append([' '.join('caf\u00e9 \u2116%d' % ((c * 7919 + k * 104729) % 1000003) for k in range(1500))[:20000]
           for c in range(60)])
ws.append(['Last', 'LST-1', 5])
ws.cell(row=6, column=2, value='Row six')
wide_inline, wide_shared = folder + '/longrow.xlsx', folder + '/longrowshared.xlsx'
save_both_ways(wide, wide_inline, wide_shared, 'Last')

# More sheets than are read side by side, each of a few thousand rows with
# gaps, so the rows of later sheets wait their turn: each sheet's rows come
# back in order under its own name.
sheets = Workbook()
for s in range(5):
    ws = sheets.active if s == 0 else sheets.create_sheet()
    ws.title = 'Sheet %d' % (s + 1)
    ws.append(['Item Name', 'SKU', 'Sales Price'])
    for i in range(3000 + 700 * s):
        if i % 211 == 7:
            ws.append([])
            continue
        ws.append(['Item %d of sheet %d' % (i, s + 1), 'S%d-%05d' % (s, i), i % 500])
many_inline, many_shared = folder + '/manysheets.xlsx', folder + '/manysheetsshared.xlsx'
save_both_ways(sheets, many_inline, many_shared, 'Item 42 of sheet 1')


# Sheets long enough to be parsed in several pieces side by side, written by
# hand: line breaks of all three kinds between and inside rows, rows that do
# not name their number, empty rows, inline and shared strings. Then the
# same rows with a row start inside a long comment, with a tag broken far
# into the sheet (what came before is read, and the fault's line is the one
# Python's expat gives), and with a formula without a value far in (that row
# alone is refused, under its own number).
import xml.parsers.expat

template = Workbook()
template.active.title = 'Pieces'
template.active.append(['x'])
template.save(folder + '/piecestemplate.xlsx')
piece_parts = read_parts(folder + '/piecestemplate.xlsx')
template.worksheets[0].title = 'Counter'
template.create_sheet('Pieces')
template.save(folder + '/piecestemplate2.xlsx')
two_piece_parts = read_parts(folder + '/piecestemplate2.xlsx')
piece_strings = ['Shelf %d ½ kg — №' % k for k in range(50)]


def piece_rows(count):
    """The rows as (number or None, cells); each cell (column, type, text)."""
    rows = [(1, [('A', 'inlineStr', 'Item Name'), ('B', 'inlineStr', 'SKU'), ('C', 'inlineStr', 'Sales Price'),
                 ('D', 'inlineStr', 'Note')])]
    for i in range(2, count + 1):
        if i % 1013 == 0:
            rows.append((i, []))
            continue
        rows.append((None if i % 97 == 0 else i,
                     [('A', 'inlineStr', 'Ware %d café — &amp; co' % i), ('B', 'inlineStr', 'W-%06d' % i),
                      ('C', 'n', '%d.5' % (i % 900)), ('D', 's', str(i % len(piece_strings)))]))
    return rows


def numbers_of(rows):
    numbers = []
    for number, cells in rows:
        numbers.append(number if number else numbers[-1] + 1)
    return numbers


def piece_xml(rows, comment_after=None, broken=None, formula=None):
    rows_numbers = numbers_of(rows)
    breaks = ['\n', '\r\n', '\r', '']
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n<worksheet xmlns="http://schemas.openxmlformats.org/'
           'spreadsheetml/2006/main">\r\n<sheetData>']
    for k, (number, cells) in enumerate(rows):
        out.append('<row r="%d">' % number if number else '<row>')
        for j, (column, kind, text) in enumerate(cells):
            ref = '%s%d' % (column, rows_numbers[k])
            if formula == rows_numbers[k] and column == 'C':
                out.append('<c r="%s"><f>SUM(1,2)</f></c>' % ref)
                continue
            if kind == 'inlineStr':
                out.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text))
            elif kind == 's':
                out.append('<c r="%s" t="s"><v>%s</v></c>' % (ref, text))
            else:
                out.append('<c r="%s"><v>%s</v></c>' % (ref, text))
            if broken == rows_numbers[k] and j == 1:
                out.append('<c r="Z%d"><v>1</w></c>' % rows_numbers[k])
            out.append(breaks[(k + j) % 7 % 4] if j == 2 else '')
        out.append('</row>' + breaks[k % 4])
        if comment_after == rows_numbers[k]:
            fake = ''.join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>not a row</t></is></c></row>\n' % (n, n)
                           for n in range(900000, 930000))
            out.append('<!-- ' + fake + ' -->')
    out.append('</sheetData></worksheet>')
    return ''.join(out)


def prefix_cell(xml, ref, prefix, declare):
    """Writes the cell `ref` under `prefix`, declared on the worksheet (bound
    to the sheet's own namespace) or not at all."""
    start = xml.index('<c r="%s"' % ref)
    end = xml.index('</c>', start)
    xml = xml[:start] + '<%s:c' % prefix + xml[start + 2:end] + '</%s:c>' % prefix + xml[end + 4:]
    if declare:
        main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
        xml = xml.replace(main, main + ' ' + main.replace('xmlns=', 'xmlns:%s=' % prefix), 1)
    return xml


def piece_book(name, prefixed=None, unbound=None, rows=None, before=None, **damage):
    """The long sheet alone, or after a short sheet of the rows `before`."""
    parts = dict(two_piece_parts if before else piece_parts)
    parts['xl/worksheets/sheet1.xml'] = b''
    shared_strings(parts, 'xl/worksheets/sheet1.xml', None)  # names the shared strings in the package
    xml = piece_xml(rows or piece_list, **damage)
    if prefixed:
        xml = prefix_cell(xml, prefixed, 'x', True)
    if unbound:
        xml = prefix_cell(xml, unbound, 'y', False)
    if before:
        parts['xl/worksheets/sheet1.xml'] = piece_xml(before).encode()
        parts['xl/worksheets/sheet2.xml'] = xml.encode()
    else:
        parts['xl/worksheets/sheet1.xml'] = xml.encode()
    parts['xl/sharedStrings.xml'] = (
        '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
        ' count="%d" uniqueCount="%d">%s</sst>' % (len(piece_strings), len(piece_strings),
                                                   ''.join('<si><t>%s</t></si>' % t for t in piece_strings))).encode()
    path = folder + '/%s.xlsx' % name
    write_streamed(path, parts)
    return path, parts['xl/worksheets/sheet1.xml']


def piece_expected(below=None, without=None):
    """The rows as a person reads them (trailing empty cells dropped, empty
    rows left out), those numbered `below` or more and the row `without` left
    out."""
    rows = []
    for (number, cells), at in zip(piece_list, rows_numbers):
        if (below and at >= below) or at == without:
            continue
        texts = []
        for column, kind, text in cells:
            if kind == 's':
                text = piece_strings[int(text)]
            texts.append(text.replace('&amp;', '&'))
        if any(texts):
            rows.append(texts)
    return [['Pieces', rows]]


piece_list = piece_rows(40000)
rows_numbers = numbers_of(piece_list)
pieces_path, _ = piece_book('pieces')
piecescomment_path, _ = piece_book('piecescomment', comment_after=15000)
_, broken_xml = piece_book('piecesdamaged', broken=30001)
piece_book('piecesformula', formula=33333)
piecesprefixed_path, _ = piece_book('piecesprefixed', prefixed='B30001')
_, unbound_xml = piece_book('piecesunbound', unbound='B30001')


def product_piece_rows():
    """The same rows as a product list with every row filled and numbered, so
    a row's place in the table is its number; row 30001 gives the code of row
    5 again and row 35001 a price that is no number."""
    rows = []
    for _, cells in piece_rows(40000):
        if not cells:
            continue
        number = len(rows) + 1
        if number == 30001:
            cells = [(c, k, 'W-000005' if c == 'B' else t) for c, k, t in cells]
        if number == 35001:
            cells = [(c, 'inlineStr', 'twelve') if c == 'C' else (c, k, t) for c, k, t in cells]
        rows.append((number, cells))
    return rows


# It follows a short product list of its own, itself with a code met again.
counter_rows = [(n, cells if n != 9 else [(c, k, 'W-000003' if c == 'B' else t) for c, k, t in cells])
                for n, cells in product_piece_rows()[:20]]
piecesproducts_path, _ = piece_book('piecesproducts', rows=product_piece_rows(), before=counter_rows)


def expat_fault(sheet):
    """Where Python's expat stops reading `sheet`: its line, and why."""
    parser = xml.parsers.expat.ParserCreate(namespace_separator='\x01')
    try:
        parser.Parse(sheet, True)
    except xml.parsers.expat.ExpatError as e:
        return e.lineno, xml.parsers.expat.ErrorString(e.code)
    raise SystemExit('the damaged sheet parsed')


fault_line, fault_text = expat_fault(broken_xml)
unbound_line, unbound_text = expat_fault(unbound_xml)
assert read_back(pieces_path) == piece_expected()
assert read_back(piecescomment_path) == piece_expected()
assert read_back(piecesprefixed_path) == piece_expected()

json.dump({'longrow': read_back(wide_inline), 'longrowshared': read_back(wide_shared),
           'manysheets': read_back(many_inline), 'manysheetsshared': read_back(many_shared),
           'books': read_back(books), 'plain': read_back(plain), 'long': read_back(long_inline),
           'longshared': read_back(long_shared), 'spaced': read_back(spaced_inline),
           'spacedshared': read_back(spaced_shared), 'prefixed': read_back(books),
           'repeated': read_back(repeated_inline), 'repeatedshared': read_back(repeated_shared),
           'pieces': piece_expected(), 'piecescomment': piece_expected(),
           'piecesdamaged': piece_expected(below=30001),
           'piecesdamaged.errors': ['piecesdamaged: the part xl/worksheets/sheet1.xml is damaged at line %d (%s); '
                                    'what came before was read.' % (fault_line, fault_text)],
           'piecesprefixed': piece_expected(), 'piecesunbound': piece_expected(below=30001),
           'piecesunbound.errors': ['piecesunbound: the part xl/worksheets/sheet1.xml is damaged at line %d (%s); '
                                    'what came before was read.' % (unbound_line, unbound_text)],
           'piecesproducts': read_back(piecesproducts_path),
           'piecesformula': piece_expected(without=33333),
           'piecesformula.errors': ['Pieces piecesformula, row 33333: the cell holds a formula without a stored '
                                    'value, in column C; the row was not imported.']},
          open(folder + '/expected.json', 'w'))
