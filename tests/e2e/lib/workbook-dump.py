"""Prints a workbook as JSON, sheet by sheet: the cells that hold a value
(with their number format), the merged ranges and the number of pictures.
The document properties are left out (they carry the time of writing)."""
import datetime
import json
import sys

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
        "images": len(ws._images),
    }


wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([sheet(ws) for ws in wb.worksheets], ensure_ascii=False))
