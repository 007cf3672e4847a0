#!/usr/bin/python3
"""Reads back the files grid_export_test left in a folder, with readers
that share nothing with the writer.

Beside each file NAME.xls lies NAME.json: the grid's size, every cell's
text, the cells that must come back as numbers and whether LibreOffice reads
the file too. xlrd opens every workbook with its notes on (a note on the
sheet's DIMENSIONS is a problem) and every cell is compared (a number cell as
the plain decimal text of its value); the DIMENSIONS record must span the
non-empty cells exactly; the EXTSST record's offsets are checked
against the shared strings found by walking the SST and CONTINUE records;
LibreOffice converts the files marked so to CSV, all in one start, and the
CSV is compared the same way.
Each NAME.cfb (with {"stream_size": n} in NAME.json) is a compound file whose
stream "Workbook" must hold n bytes, byte i being i % 251; xlrd's compound
file reader opens it.

Usage: check_grid_exports.py FOLDER     exit status 0 when every file reads back
"""
import csv
import decimal
import glob
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import xlrd
from xlrd import compdoc

PLAIN_NUMBER = re.compile(r'-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?\Z')
MAX_REPORTS = 20


def number_text(value):
    """A number as plain decimal text, without exponent or trailing zeros."""
    text = format(decimal.Decimal(repr(value)), 'f')
    if '.' in text:
        text = text.rstrip('0').rstrip('.')
    return text


class Problems:
    def __init__(self):
        self.lines = []

    def add(self, where, text):
        self.lines.append(f'{where}: {text}')


def records(stream):
    """(stream offset, type, body) of every record of a BIFF8 stream."""
    at = 0
    while at + 4 <= len(stream):
        kind, size = struct.unpack_from('<HH', stream, at)
        yield at, kind, stream[at + 4:at + 4 + size]
        at += 4 + size


def string_starts(pieces, count):
    """Where each of count shared strings starts, as (stream offset, offset
    from its record's header): pieces are the SST record and the CONTINUE
    records after it, as (stream offset, body). A string's characters go on
    in the next CONTINUE after its one-byte width flag; its rich-text runs
    and extended data go on without one."""
    starts = []
    index, pos = 0, 8  # after the SST's two counts
    for _ in range(count):
        if pos == len(pieces[index][1]):
            index, pos = index + 1, 0
        offset, body = pieces[index]
        starts.append((offset + 4 + pos, 4 + pos))
        chars, flags = struct.unpack_from('<HB', body, pos)
        pos += 3
        runs = extra = 0
        if flags & 0x08:
            runs = struct.unpack_from('<H', body, pos)[0]
            pos += 2
        if flags & 0x04:
            extra = struct.unpack_from('<I', body, pos)[0]
            pos += 4
        width = 2 if flags & 0x01 else 1
        while True:
            here = min(chars, (len(body) - pos) // width)
            pos += here * width
            chars -= here
            if not chars:
                break
            index += 1
            body = pieces[index][1]
            width, pos = (2 if body[0] & 0x01 else 1), 1
        rest = 4 * runs + extra
        while rest:
            if pos == len(body):
                index, pos = index + 1, 0
                body = pieces[index][1]
            here = min(rest, len(body) - pos)
            pos += here
            rest -= here
    return starts


def check_extsst(name, stream, problems):
    """EXTSST must point at the first string of every bucket of dsst strings."""
    found = list(records(stream))
    kinds = [kind for _, kind, _ in found]
    if 0x00FC not in kinds:
        problems.add(name, 'no SST record')
        return
    at = kinds.index(0x00FC)
    pieces = [(found[at][0], found[at][2])]
    at += 1
    while at < len(found) and found[at][1] == 0x003C:
        pieces.append((found[at][0], found[at][2]))
        at += 1
    if at == len(found) or found[at][1] != 0x00FF:
        problems.add(name, 'no EXTSST record right after the SST and its CONTINUE records')
        return
    extsst = found[at][2]
    count = struct.unpack_from('<I', pieces[0][1], 4)[0]
    try:
        starts = string_starts(pieces, count)
    except (IndexError, struct.error):
        problems.add(name, f'the SST and its CONTINUE records end before its {count} strings')
        return
    bucket = struct.unpack_from('<H', extsst, 0)[0]
    if bucket < 8:
        problems.add(name, f'EXTSST buckets of {bucket} strings, fewer than 8')
        return
    want = starts[::bucket]
    got = [struct.unpack_from('<IH', extsst, 2 + 8 * i) for i in range((len(extsst) - 2) // 8)]
    if got != want:
        wrong = next((i for i, pair in enumerate(zip(got, want)) if pair[0] != pair[1]), min(len(got), len(want)))
        problems.add(name, f'EXTSST has {len(got)} buckets, the strings make {len(want)}; first difference at '
                           f'bucket {wrong}: {got[wrong:wrong + 1]}, expected {want[wrong:wrong + 1]}')


def check_dimensions(name, stream, cells, problems):
    """The sheet's DIMENSIONS record must give the first row, the last row + 1,
    the first column and the last column + 1 of the cells written (the
    non-empty ones), all 0 when there is none."""
    written = [(r, c) for r, row in enumerate(cells) for c, text in enumerate(row) if text]
    if written:
        rows = [r for r, _ in written]
        columns = [c for _, c in written]
        want = (min(rows), max(rows) + 1, min(columns), max(columns) + 1)
    else:
        want = (0, 0, 0, 0)
    found = [body for _, kind, body in records(stream) if kind == 0x0200]
    if len(found) != 1 or len(found[0]) != 14:
        problems.add(name, f'{len(found)} DIMENSIONS records, of {[len(body) for body in found]} bytes; '
                           'expected one of 14')
        return
    got = struct.unpack_from('<IIHH', found[0], 0)
    if got != want:
        problems.add(name, f'DIMENSIONS (first row, last row + 1, first column, last column + 1) {got}, '
                           f'expected {want}')


def check_xls(path, expected, problems):
    name = os.path.basename(path)
    with open(path, 'rb') as f:
        data = f.read()
    log = io.StringIO()
    try:
        book = xlrd.open_workbook(file_contents=data, logfile=log, verbosity=1)
        stream = compdoc.CompDoc(data, logfile=log).get_named_stream('Workbook')
    except Exception as error:  # the reader's own errors name what is wrong
        problems.add(name, f'xlrd cannot read the file: {type(error).__name__}: {error}')
        return
    notes = [line for line in log.getvalue().splitlines()
             if 'WARNING' in line or 'inconsistency' in line or 'DIMENSIONS' in line]
    if notes:
        problems.add(name, 'xlrd notes: ' + ' / '.join(notes))
    check_extsst(name, stream, problems)
    check_dimensions(name, stream, expected['cells'], problems)
    if book.nsheets != 1:
        problems.add(name, f'{book.nsheets} sheets')
        return
    sheet = book.sheet_by_index(0)
    rows, columns = expected['rows'], expected['columns']
    if sheet.nrows > rows or sheet.ncols > columns:
        problems.add(name, f'{sheet.nrows} x {sheet.ncols} cells used, the grid has {rows} x {columns}')
    numbers = {tuple(cell) for cell in expected['number_cells']}
    reported = 0
    for r in range(rows):
        for c in range(columns):
            want = expected['cells'][r][c]
            inside = r < sheet.nrows and c < sheet.ncols
            kind = sheet.cell_type(r, c) if inside else xlrd.XL_CELL_EMPTY
            value = sheet.cell_value(r, c) if inside else ''
            if kind == xlrd.XL_CELL_NUMBER:
                got = number_text(value)
            elif kind in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_EMPTY):
                got = value
            else:
                got = f'<cell of type {kind}>'
            want_kind = (xlrd.XL_CELL_NUMBER if (r, c) in numbers
                         else xlrd.XL_CELL_TEXT if want else xlrd.XL_CELL_EMPTY)
            if (got != want or kind != want_kind) and reported < MAX_REPORTS:
                reported += 1
                problems.add(name, f'row {r} column {c}: {got!r} (type {kind}), expected {want!r} (type {want_kind})')


def same_in_csv(got, want):
    if got == want:
        return True
    # A spreadsheet shows a number its own way; the value must be the same.
    if PLAIN_NUMBER.match(want):
        try:
            return float(got) == float(want)
        except ValueError:
            return False
    return False


def check_with_libreoffice(paths, expectations, problems):
    office = shutil.which('libreoffice') or shutil.which('soffice')
    if not office:
        problems.add('LibreOffice', 'not installed (libreoffice-calc-nogui)')
        return
    with tempfile.TemporaryDirectory() as scratch:
        profile = os.path.join(scratch, 'profile')
        out = os.path.join(scratch, 'csv')
        command = [office, f'-env:UserInstallation=file://{profile}', '--headless', '--norestore',
                   '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76', '--outdir', out] + paths
        environment = dict(os.environ)
        environment.setdefault('HOME', scratch)  # LibreOffice's start script wants one
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=400,
                                env=environment)
        for path in paths:
            name = os.path.basename(path)
            csv_path = os.path.join(out, os.path.splitext(name)[0] + '.csv')
            if not os.path.exists(csv_path):
                problems.add(name, f'LibreOffice made no CSV ({result.returncode}): {result.stdout} {result.stderr}')
                continue
            with open(csv_path, encoding='utf-8', newline='') as f:
                lines = list(csv.reader(f))
            expected = expectations[path]
            reported = 0
            if len(lines) > expected['rows']:
                problems.add(name, f'LibreOffice reads {len(lines)} rows')
            for r in range(expected['rows']):
                for c in range(expected['columns']):
                    want = expected['cells'][r][c]
                    got = lines[r][c] if r < len(lines) and c < len(lines[r]) else ''
                    if not same_in_csv(got, want) and reported < MAX_REPORTS:
                        reported += 1
                        problems.add(name, f'LibreOffice row {r} column {c}: {got!r}, expected {want!r}')


def check_stream(path, size, problems):
    name = os.path.basename(path)
    with open(path, 'rb') as f:
        data = f.read()
    log = io.StringIO()
    try:
        stream = compdoc.CompDoc(data, logfile=log).get_named_stream('Workbook')
    except Exception as error:  # the reader's own errors name what is wrong
        problems.add(name, f'xlrd cannot read the compound file: {error}')
        return
    if 'WARNING' in log.getvalue() or 'inconsistency' in log.getvalue():
        problems.add(name, 'xlrd warns: ' + log.getvalue().strip())
    want = (bytes(range(251)) * (size // 251 + 1))[:size]
    if stream is None or bytes(stream) != want:
        problems.add(name, 'the stream does not hold the bytes written')


def main():
    folder = sys.argv[1]
    problems = Problems()
    checked = 0
    libreoffice = []
    expectations = {}
    for listing in sorted(glob.glob(os.path.join(folder, '*.json'))):
        with open(listing, encoding='utf-8') as f:
            expected = json.load(f)
        stem = listing[:-len('.json')]
        if 'stream_size' in expected:
            check_stream(stem + '.cfb', expected['stream_size'], problems)
        else:
            path = stem + '.xls'
            check_xls(path, expected, problems)
            if expected['libreoffice']:
                libreoffice.append(path)
                expectations[path] = expected
        checked += 1
    if libreoffice:
        check_with_libreoffice(libreoffice, expectations, problems)
    if checked == 0:
        problems.add(folder, 'no files to check')
    for line in problems.lines:
        print(line)
    print(f'{checked} files checked, {len(libreoffice)} also with LibreOffice, {len(problems.lines)} problems')
    return 1 if problems.lines else 0


if __name__ == '__main__':
    sys.exit(main())
