"""Prints a workbook as JSON, sheet by sheet: the cells that hold a value
(with their number format) and the merged ranges; then the number of
pictures the file holds. The document properties are left out (they carry
the time of writing)."""
import datetime
import json
import sys
import zipfile

import openpyxl


def value(v):
    if isinstance(v, (datetime.date, datetime.datetime, datetime.time)):
        return v.isoformat()
    return v


def sheet(ws):
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                cells[c.coordinate] = [value(c.value), c.number_format]
    return {
        "name": ws.title,
        "cells": cells,
        "merges": sorted(str(r) for r in ws.merged_cells.ranges),
    }


wb = openpyxl.load_workbook(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as z:
    pictures = sum(1 for n in z.namelist() if n.startswith("xl/media/"))
print(json.dumps({"sheets": [sheet(ws) for ws in wb.worksheets], "pictures": pictures}, ensure_ascii=False))
