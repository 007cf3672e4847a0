#!/usr/bin/python3
"""The peer of grid_export_benchmark: writes the same grid with xlwt, the
classic BIFF8 writer, and sets its figures beside ours.

Reads FOLDER/grid.txt (UTF-8, a line per row, cells separated by tabs) and
FOLDER/ours.txt; a cell that is a plain decimal number is written as a
number, as our export does, every other non-empty cell as a text. Times
the whole road: workbook made, every cell written, file saved.

Usage: xlwt_peer.py FOLDER
"""
import os
import re
import sys
import time

import xlwt

PLAIN_NUMBER = re.compile(r'-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?\Z')


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, 'grid.txt'), encoding='utf-8') as f:
        rows = [line.rstrip('\n').split('\t') for line in f]
    cells = [[(float(text) if PLAIN_NUMBER.match(text) and text != '-0' else text) for text in row] for row in rows]
    with open(os.path.join(folder, 'ours.txt')) as f:
        ours = {name: float(value) for name, value in (line.split() for line in f if line.strip())}

    path = os.path.join(folder, 'xlwt.xls')
    start = time.perf_counter()
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet('Sheet1')
    for r, row in enumerate(cells):
        for c, value in enumerate(row):
            if value != '':
                sheet.write(r, c, value)
    book.save(path)
    seconds = time.perf_counter() - start
    size = os.path.getsize(path)

    speedup = seconds / ours['time_s']
    over_floor = ours['time_s'] / ours['floor_s']
    memory = ours['peak_heap_bytes'] / ours['size_bytes']
    print(f'xlwt:  {seconds * 1e3:.1f} ms, file {size} bytes')
    print(f'ours is {speedup:.1f} x faster than xlwt (target at least 10): {"met" if speedup >= 10 else "NOT met"}')
    print(f'ours takes {over_floor:.2f} x the floor (target at most 5): {"met" if over_floor <= 5 else "NOT met"}')
    print(f'ours peaks at {memory:.2f} x the file size (target under 3): {"met" if memory < 3 else "NOT met"}')


if __name__ == '__main__':
    main()
