# Replays the inputs too large to keep in the corpora, made here: a backup
# document one of whose notes is 400 MiB long (as the backup reader's
# container input: its length, then its zlib stream, made a piece at a time),
# a workbook of 1,048,576 rows for the XLSX and catalogue readers, and an
# HTML table whose one cell nests its markup 200,000 deep.
#   replay_made_inputs.py <folder of the fuzz programs> <make_hostile_workbooks.py>
import os
import struct
import subprocess
import sys
import tempfile
import zlib

programs, make_workbooks = sys.argv[1], sys.argv[2]
MIB = 1024 * 1024

with tempfile.TemporaryDirectory() as folder:
    head = b'{"version":"1.7.9","customers":[{"id":"c1","name":"Amina"}],"documents":[{"id":"d1","notes":"'
    tail = b'"},{"id":"d2"}]}'
    note = 400 * MIB
    piece = (b'Delivered to the back door; call before noon. ' * 23000)[:MIB]
    deflater = zlib.compressobj(9)
    backup = os.path.join(folder, 'long-note-container')
    with open(backup, 'wb') as out:
        out.write(b'\x01' + struct.pack('>I', len(head) + note + len(tail)))
        out.write(deflater.compress(head))
        for _ in range(note // MIB):
            out.write(deflater.compress(piece))
        out.write(deflater.compress(tail) + deflater.flush())
    subprocess.run([sys.executable, make_workbooks, folder, '--only', 'caprows'], check=True)
    workbook = os.path.join(folder, 'caprows.xlsx')
    # An HTML table cell of markup nested 200,000 deep, which once ran the
    # reader's walk of the parsed cell off the end of its stack.
    nested = os.path.join(folder, 'nested-cell.xls')
    with open(nested, 'w') as out:
        out.write('<table><tr><td>Item Name</td></tr><tr><td>' + '<div>' * 200000 + 'x</td></tr></table>')
    failed = 0
    for program, path in (('fuzz_backup_reader', backup), ('fuzz_xlsx_reader', workbook),
                          ('fuzz_catalogue_reader', workbook), ('fuzz_spreadsheetml_reader', nested)):
        run = subprocess.run([os.path.join(programs, program), path])
        print('%s %s: exit %d' % (program, os.path.basename(path), run.returncode))
        failed += run.returncode != 0
    sys.exit(1 if failed else 0)
