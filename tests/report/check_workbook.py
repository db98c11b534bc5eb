#!/usr/bin/python3
"""Reads a protocol workbook back with openpyxl and checks its layout.

usage: check_workbook.py CHECK BOOK.xlsx FACTS.json

CHECK names the fixture (see CHECKS at the end); FACTS holds figures the
sheet must show (the /api/compute or /api/msa/grr answer for the same data)
or, for "cell", the expected texts by cell. Prints every difference and exits
1 when there is one; a workbook the reader refuses is a difference too.
"""
import json
import math
import re
import sys
import zipfile

import openpyxl

problems = []


# The row every SPC and attribute protocol has: where its control limits came from.
LIMITS_FROM_DATA = "границы рассчитаны по этим данным"

def fail(msg):
    problems.append(msg)


# Style definitions of the layout: font (bold, size, colour), solid fill,
# alignment (horizontal, vertical, wrap) and number format.
BASE = dict(bold=False, size=11.0, color=None, fill=None, h=None, v=None, wrap=False, fmt="General")


def style(**kw):
    s = dict(BASE)
    s.update(kw)
    return s


STYLES = {
    None: style(),
    "title": style(bold=True, size=15.0, h="center", v="center"),
    "subtitle": style(color="555555", h="center"),
    "blockH": style(bold=True, color="FFFFFF", fill="3A4150", h="left", v="center"),
    "label": style(color="555555"),
    "value": style(bold=True),
    "num2": style(bold=True, fmt="0.00"),
    "num3": style(bold=True, fmt="0.000"),
    "num4": style(bold=True, fmt="0.0000"),
    "colHead": style(bold=True, size=10.0, color="3A4150", fill="E8EAED", h="center"),
    "wrap": style(h="left", v="top", wrap=True),
    "warn": style(bold=True, color="C0392B"),
    "banner": style(bold=True, color="FFFFFF", fill="C0392B", h="center", v="center", wrap=True),
    # gauge study
    "tblHead": style(bold=True, size=10.0, fill="E8EAED", h="center"),
    "tblNum": style(h="right", fmt="0.0000"),
    "opHead": style(bold=True, fill="E8EAED", h="left", v="center"),
    "calcLabel": style(bold=True, size=10.0, fill="F2F4F7"),
    "calcNum": style(bold=True, size=10.0, fill="F2F4F7", h="right", fmt="0.0000"),
    "gwarn": style(bold=True, color="C0392B", fill="FDECEA", h="left", v="center", wrap=True),
    # period summary
    "sHead": style(bold=True, size=10.0, fill="E8EAED", h="left"),
    "sNum": style(h="right"),
}
STATUS = {"excellent": ("ОТЛИЧНО", "1F7A45", "FFFFFF"), "acceptable": ("ПРИЕМЛЕМО", "6FB03A", "1A1A1A"),
          "warning": ("ВНИМАНИЕ", "E0982E", "1A1A1A"), "critical": ("КРИТИЧЕСКИЙ", "C0392B", "FFFFFF")}
VERDICT = {"acceptable": ("1F7A45", "FFFFFF"), "conditional": ("E0982E", "1A1A1A"),
           "unacceptable": ("C0392B", "FFFFFF")}
for code, (_, fill, text) in STATUS.items():
    STYLES["status:" + code] = style(bold=True, size=12.0, color=text, fill=fill, h="center", v="center")
    STYLES["sstatus:" + code] = style(bold=True, color=text, fill=fill)
STYLES["sstatus:none"] = style(bold=True, color="1A1A1A", fill="E4E7EB")  # no tolerance: not graded
for code, (fill, text) in VERDICT.items():
    STYLES["verdict:" + code] = style(bold=True, color=text, fill=fill, h="center", v="center")


def rgb(color):
    if color is None or color.type != "rgb" or not isinstance(color.rgb, str):
        return None
    return color.rgb[-6:].upper()


def style_of(cell):
    f, a = cell.font, cell.alignment
    return dict(bold=bool(f.b), size=float(f.sz or 11), color=rgb(f.color),
                fill=rgb(cell.fill.fgColor) if cell.fill.fill_type == "solid" else None,
                h=a.horizontal, v=a.vertical, wrap=bool(a.wrap_text), fmt=cell.number_format)


def same(a, b):
    if isinstance(b, float) or isinstance(a, float):
        if not isinstance(a, (int, float)) or not isinstance(b, (int, float)):
            return False
        return a == b or math.isclose(a, b, rel_tol=1e-12, abs_tol=1e-300)
    return a == b


def check_cells(ws, expected, exact=True):
    """expected: cell → (value, style name). With exact, no other cell holds a value."""
    for ref, (value, name) in expected.items():
        cell = ws[ref]
        if not same(cell.value, value):
            fail(f"{ref}: {cell.value!r}, ожидалось {value!r}")
        if value is not None and style_of(cell) != STYLES[name]:
            fail(f"{ref}: стиль {style_of(cell)}, ожидался {name} {STYLES[name]}")
    if exact:
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None and cell.coordinate not in expected:
                    fail(f"{cell.coordinate}: лишнее значение {cell.value!r}")


def style_indexes(path):
    """cell → style index as the sheet stores it (the reader drops the styles of merged cells)."""
    with zipfile.ZipFile(path) as z:
        xml = z.read("xl/worksheets/sheet1.xml").decode()
    return {m[1]: int(m[3] or 0) for m in re.finditer(r'<c r="([A-Z]+[0-9]+)"( s="(\d+)")?', xml)}


def check_styled(path, refs, anchor):
    """Cells without a value that carry the style of `anchor` (the rest of a styled merge); None: no style."""
    idx = style_indexes(path)
    want = idx.get(anchor, 0) if anchor else 0
    for ref in refs:
        if idx.get(ref, 0) != want:
            fail(f"{ref}: стиль №{idx.get(ref, 0)}, ожидался стиль ячейки {anchor} (№{want})")


def check_merges(ws, merges):
    got = sorted(str(r) for r in ws.merged_cells.ranges)
    if got != sorted(merges):
        fail(f"объединения {got}, ожидались {sorted(merges)}")


def stored_width(w):
    # The width a spreadsheet program keeps for a column of w characters.
    return int((int(w * 7 + 0.5) + 5) / 7 * 256) / 256


def width_of(ws, col):
    idx = openpyxl.utils.column_index_from_string(col)
    for dim in ws.column_dimensions.values():
        if dim.min is not None and dim.min <= idx <= dim.max and dim.customWidth:
            return dim.width
    return None


def check_widths(ws, widths):
    for col, w in widths.items():
        got = width_of(ws, col)
        if got != stored_width(w):
            fail(f"ширина {col}: {got}, ожидалась {stored_width(w)} ({w} знаков)")


def check_heights(ws, heights):
    got = {r: d.height for r, d in ws.row_dimensions.items() if d.height is not None}
    if got != heights:
        fail(f"высоты строк {got}, ожидались {heights}")


def pictures(path):
    """(column, row, x offset, y offset, width px, height px) of every picture, 0-based cells."""
    out = []
    with zipfile.ZipFile(path) as z:
        for name in sorted(n for n in z.namelist() if n.startswith("xl/drawings/drawing")):
            xml = z.read(name).decode()
            for anchor in re.findall(r"<xdr:twoCellAnchor.*?</xdr:twoCellAnchor>", xml, re.S):
                frm = re.search(r"<xdr:from><xdr:col>(\d+)</xdr:col><xdr:colOff>(\d+)</xdr:colOff>"
                                r"<xdr:row>(\d+)</xdr:row><xdr:rowOff>(\d+)</xdr:rowOff>", anchor)
                ext = re.search(r'<a:ext cx="(\d+)" cy="(\d+)"', anchor)
                out.append((int(frm[1]), int(frm[3]), int(frm[2]) // 9525, int(frm[4]) // 9525,
                            round(int(ext[1]) / 9525), round(int(ext[2]) / 9525)))
    return out


def check_pictures(path, expected):
    got = pictures(path)
    if got != expected:
        fail(f"картинки {got}, ожидались {expected}")


def shortest(v):
    return repr(float(v))


def rule_line(facts):
    items = []
    for hits, series in ((facts["ruleHitsX"], "X"), (facts["ruleHitsR"], facts["rLabel"])):
        for h in hits:
            items.append(f"{h['rule']} ({series}): т. " + ", ".join(str(i + 1) for i in h["indices"]))
    return " · ".join(items)


def index_cell(v, name):
    return (v, name) if v is not None else ("—", None)


def normality(n):
    if not n["performed"]:
        return n["note"]
    verdict = "не отклоняется" if n["normal"] else "ОТКЛОНЯЕТСЯ — индексы и ppm условны (§4.12)"
    return "%s (порог 0,752) — %s" % (comma("%.3f" % n["a2star"]), verdict)


def comma(text):
    """A number inside a Russian text: decimal comma."""
    return text.replace(".", ",")


def check_values_sheet(wb, head, rows, values=None):
    """The raw values sheet: its header row, one row per value or subgroup, numbered."""
    if wb.sheetnames != ["Протокол", "Значения"]:
        fail(f"листы {wb.sheetnames}, ожидались «Протокол» и «Значения»")
        return
    vs = wb["Значения"]
    got = [c.value for c in vs[1]][: len(head)]
    if got != head:
        fail(f"Значения, заголовок: {got!r}, ожидался {head!r}")
    if vs.max_row != rows + 1 or vs.cell(rows + 1, 1).value != rows:
        fail(f"Значения: строк {vs.max_row - 1}, ожидалось {rows}")
    if values is not None:
        col = [vs.cell(r, 2).value for r in range(2, rows + 2)]
        if any(not same(a, b) for a, b in zip(col, values)):
            fail(f"Значения: {col[:5]!r}…, ожидалось {values[:5]!r}…")


def wrap_height(text, width):
    per = max(20, int(0.92 * width))
    lines = -(-len(text) // per)
    lines += lines // 4
    return min(409, 15 * max(lines, 1) + 6)


SIGN = "______________"


def passport(meta, instrument="", first_label="Контролёр:"):
    e = {"A5": ("№ протокола:", "label"), "B5": (meta.get("protocolNo") or None, "value"),
         "E5": ("Дата:", "label"), "F5": (meta.get("date") or None, "value"),
         "A6": (first_label, "label"), "B6": (meta.get("operator") or None, "value"),
         "E6": ("Цех:", "label"), "F6": (meta.get("workshop") or None, "value"),
         "A7": ("Изделие:", "label"), "B7": (meta.get("partName") or None, "value"),
         "E7": ("Чертёж №:", "label"), "F7": (meta.get("drawingNo") or None, "value")}
    if first_label == "Контролёр:":
        e.update({"A8": ("Партия №:", "label"), "B8": (meta.get("batchNo") or None, "value")})
        if instrument:
            e.update({"E8": ("Средство измерения:", "label"), "F8": (instrument, "value")})
    return e


def heading(row, text):
    return {f"A{row}": (text, "blockH")}


def sign_rows(row, author, last="H"):
    return ({f"A{row}": ("Исследование провёл:", "label"), f"B{row}": ("Инженер по качеству", "value"),
             f"D{row}": (SIGN + " / " + (author.strip() and author or SIGN), "value"),
             f"A{row + 1}": ("Проверил:", "label"), f"B{row + 1}": ("Директор по качеству", "value"),
             f"D{row + 1}": (SIGN + " / " + SIGN, "value")},
            [f"B{row}:C{row}", f"D{row}:{last}{row}", f"B{row + 1}:C{row + 1}", f"D{row + 1}:{last}{row + 1}"])


def spc_expected(facts, meta, param, unit, tol, chart_name, points, conclusion, instrument="", warning="",
                 events=(), voided=""):
    """Every cell of the SPC protocol, and its merges."""
    upper = "X̿" if facts["chartType"] == "XR" else "X̄"
    low = facts["rLabel"]
    e = {"A1": ("ПРОТОКОЛ статистического управления процессом", "title"), "A2": ("АО «Зельвор»", "subtitle")}
    merges = ["A1:H1", "A2:H2", "A4:H4", "A10:H10", "A15:H15", "A34:H34", "A35:D35", "E35:H35", "A43:H43",
              "F44:H44", "B46:H46", "A48:H48", "A49:H49", "A51:H51"]
    if voided:
        e["A3"] = (voided, "banner")
        merges.append("A3:H3")
    e.update(heading(4, "1. Паспорт документа"))
    e.update(passport(meta, instrument))
    if warning:
        e["A9"] = (warning, "warn")
        merges.append("A9:H9")
    e.update(heading(10, "2. Параметры контролируемого признака"))
    e.update({"A11": ("Параметр:", "label"), "B11": (param or None, "value"), "E11": ("Единица:", "label"),
              "F11": (unit or None, "value"), "A12": ("Номинал:", "label"), "B12": (tol.get("nominal", 0), "num3"),
              "C12": ("LSL:", "label"), "D12": (tol.get("lsl", 0), "num3"), "E12": ("USL:", "label"),
              "F12": (tol.get("usl", 0), "num3"), "A13": ("Тип карты:", "label"), "B13": (chart_name, "value"),
              "C13": ("Точек:", "label"), "D13": (points, "value"),
              "A14": ("Контрольные границы:", "label"), "B14": (LIMITS_FROM_DATA, "value")})
    e.update(heading(15, "3. Контрольные карты"))
    if events:
        e["H27"] = ("События процесса:", "label")
        for i, line in enumerate(events[:5]):
            e[f"H{28 + i}"] = (line, "label")
        if len(events) > 5:
            e["H33"] = (f"… ещё {len(events) - 5}", "label")
    e.update(heading(34, "4. Расчётные показатели"))
    e.update({"A35": (f"Карта {upper} — положение процесса", "colHead"),
              "E35": (f"Карта {low} — разброс процесса", "colHead"),
              "A36": (upper + " (CL):", "label"), "B36": (facts["xBar"], "num3"),
              "E36": (low + "\u0304 (CL):", "label"), "F36": (facts["rBar"], "num3"),
              "A37": ("UCL(x):", "label"), "B37": (facts["uclX"], "num3"),
              "E37": (f"UCL({low}):", "label"), "F37": (facts["uclR"], "num3"),
              "A38": ("LCL(x):", "label"), "B38": (facts["lclX"], "num3"),
              "E38": (f"LCL({low}):", "label"),
              "F38": (facts["lclR"], "num3") if facts["lclR"] is not None else ("нет (D3=0)", "value"),
              "A39": ("σ̂:", "label"), "B39": (facts["sigmaHat"], "num3"),
              "A40": ("Точек вне границ:", "label"), "B40": (len(facts["outOfLimitsX"]), "value"),
              "E40": ("Точек вне границ:", "label"), "F40": (len(facts["outOfLimitsR"]), "value")})
    rules = rule_line(facts)
    if rules:
        e.update({"A41": ("Особые причины:", "label"), "B41": (rules, "value")})
        merges.append("B41:H41")
    e.update(heading(43, "5. Оценка стабильности и воспроизводимости"))
    label, _, _ = STATUS[facts["status"]]
    e.update({"A44": ("Cp:", "label"), "B44": index_cell(facts["cp"], "num2"),
              "C44": ("Cpk:", "label"), "D44": index_cell(facts["cpk"], "num2"),
              "E44": ("Статус процесса:", "label"), "F44": (label, "status:" + facts["status"]),
              "A45": ("Pp:", "label"), "B45": index_cell(facts["pp"], "num2"),
              "C45": ("Ppk:", "label"), "D45": index_cell(facts["ppk"], "num2"),
              "E45": ("ppm (ожид.):", "label"), "F45": index_cell(facts["ppmExpected"], "num2"),
              "A46": ("Нормальность (A²*):", "label"), "B46": (normality(facts["normality"]), "value")})
    e.update(heading(48, "6. Заключение"))
    e["A49"] = (conclusion, "wrap")
    e.update(heading(51, "7. Подписи"))
    signs, sign_merges = sign_rows(52, meta.get("operator", ""))
    e.update(signs)
    return e, merges + sign_merges


SPC_WIDTHS = dict(A=22, B=14, C=16, D=14, E=16, F=16, G=8, H=12)
SPC_HEADINGS = {4: 20, 10: 20, 15: 20, 34: 20, 43: 20, 48: 20, 51: 20}

META = {"protocolNo": "SPC-Цех 1-2024-05-001", "date": "31.05.2024", "operator": "Контролёр 1",
        "workshop": "Цех 1", "partName": "Вал", "drawingNo": "ВЛ-01", "batchNo": "П-7"}
EVENTS = ["до 1-й точки · Переналадка (Контролёр 1)", "после т.1 · Переналадка — ремонт (Контролёр 1)",
          "после т.2 · Переналадка (Контролёр 1)", "после т.3 · Переналадка — ремонт (Контролёр 1)",
          "после т.4 · Переналадка (Контролёр 1)", "x", "y"]


def check_spc_full(wb, ws, path, facts):
    voided = "⛔ ПРОТОКОЛ АННУЛИРОВАН 2024-06-01 10:00 · admin — документ недействителен, использованию не подлежит"
    e, merges = spc_expected(facts, META, "Диаметр", "мм", {"nominal": 10, "usl": 10.5, "lsl": 9.5}, "X-R (n=5)",
                             25, facts["conclusion"], "Микрометр № 123",
                             "⚠ Поверка средства измерения истекла 30.05.2024", EVENTS, voided)
    check_cells(ws, e)
    check_styled(path, ["B3", "H3"], "A3")
    check_styled(path, ["B9", "H9"], "A9")
    check_styled(path, ["B35", "D35"], "A35")
    check_styled(path, ["F35", "H35"], "E35")
    check_styled(path, ["B49", "H49"], "A49")
    check_styled(path, ["C52", "C53"], "B52")
    check_styled(path, ["H52", "H53"], "D52")
    check_styled(path, ["B4", "H4", "B1", "H1", "B2", "G44", "H44", "C41", "C46"], None)
    check_merges(ws, merges)
    check_widths(ws, SPC_WIDTHS)
    check_heights(ws, {1: 26, 3: 24, 44: 24, 49: wrap_height(facts["conclusion"], 118), **SPC_HEADINGS})
    check_pictures(path, [(0, 15, 4, 4, 430, 200), (7, 15, 4, 4, 300, 200)])
    check_values_sheet(wb, ["№ подгруппы", "x1", "x2", "x3", "x4", "x5"], len(facts["xValues"]))


def check_spc_plain(wb, ws, path, facts):
    e, merges = spc_expected(facts, {"protocolNo": "", "date": "2024-05-31"}, "Длина детали", "", {"usl": 12, "lsl": 9}, "X-MR (n=1)",
                             30, facts["conclusion"], "Штангенциркуль № 5")
    e["A16"] = ("(график — в предпросмотре/PDF)", "label")
    if not rule_line(facts):
        fail("правила не сработали: у фикстуры должна быть строка особых причин")
    check_cells(ws, e)
    check_merges(ws, merges)
    check_heights(ws, {1: 26, 44: 24, 49: wrap_height(facts["conclusion"], 118), **SPC_HEADINGS})
    check_pictures(path, [])
    # The subgroups sent beside the values are not the chart's: one value a row.
    check_values_sheet(wb, ["№", "Значение"], 30, facts["xValues"])


def check_spc_decimals(wb, ws, path, facts):
    """Number formats: the tolerance and raw values with the given decimals, levels and limits one more."""
    formats = {"D12": ws["D12"].number_format, "F12": ws["F12"].number_format, "B36": ws["B36"].number_format,
               "F37": ws["F37"].number_format, "values": wb["Значения"]["B2"].number_format,
               "header": wb["Значения"]["B1"].value}
    if formats != facts:
        fail(f"форматы {formats!r}, ожидались {facts!r}")


def check_spc_broken(wb, ws, path, facts):
    expect = {
        "A16": ("(график не встроен: изображение не в формате PNG)", "label"), "H16": (None, None),
        "A3": (None, None), "A9": (None, None), "H27": (None, None),
        "B13": ("X-S (n=6)", "value"), "D13": (3, "value"),
        "A35": ("Карта X̄ — положение процесса", "colHead"), "E35": ("Карта S — разброс процесса", "colHead"),
        "E36": ("S̄ (CL):", "label"), "E37": ("UCL(S):", "label"), "E38": ("LCL(S):", "label"),
        "F38": (0, "num3"), "B44": ("—", None), "D44": ("—", None), "B45": ("—", None), "D45": ("—", None),
        "F45": ("—", None), "B46": ("σ = 0 (все значения равны) — критерий не применяется", "value"),
        "F44": ("КРИТИЧЕСКИЙ", "status:critical"),
    }
    check_cells(ws, expect, exact=False)
    if not str(ws["A49"].value).startswith("Границы допуска USL/LSL не заданы"):
        fail(f"A49: {ws['A49'].value!r} — ожидался текст без допуска")
    check_pictures(path, [])


MODEL_TITLES = {"normal": "нормальное распределение", "lognormal": "логнормальное распределение",
                "weibull": "распределение Вейбулла", "foldedNormal": "свёрнутое нормальное распределение",
                "rayleigh": "распределение Рэлея", "boxCox": "преобразование Бокса–Кокса",
                "johnson": "распределение Джонсона"}


def check_spc_model(wb, ws, path, facts):
    """One-sided (USL only, no nominal) and judged on a fitted model: the missing side, Cp/Cpk/Pp as —, the model line."""
    m = facts["capabilityModel"]
    if m["model"] == "normal":
        fail("фикстура должна дать ненормальную модель")
    label, _, _ = STATUS[facts["status"]]
    expect = {
        "B12": ("—", None), "D12": ("—", None), "F12": (0.05, "num3"),
        "B44": ("—", None), "D44": ("—", None), "B45": ("—", None),
        "D45": (facts["ppk"], "num2"), "F45": index_cell(facts["ppmExpected"], "num2"),
        "F44": (label, "status:" + facts["status"]),
        "A47": ("Модель:", "label"),
    }
    check_cells(ws, expect, exact=False)
    line = str(ws["B47"].value)
    if not line.startswith(MODEL_TITLES[m["model"]] + " · "):
        fail(f"B47: {line!r} — ожидалось название модели {MODEL_TITLES[m['model']]!r}")
    if "процентильный метод" not in line or "A² = " not in line or "p = " not in line:
        fail(f"B47: {line!r} — ожидались метод, A² и p")
    if not str(ws["A49"].value).startswith("Распределение значений описано моделью «" + MODEL_TITLES[m["model"]]):
        fail(f"A49: {ws['A49'].value!r} — заключение должно начинаться с модели")


ATTR_WIDTHS = dict(A=24, B=16, C=18, D=14, E=16, F=16, G=8, H=12)


def attr_common(ws, facts, chart_name, cap_name, conclusion, meta=None, instrument="", warning=""):
    a = facts["attribute"]
    e = {"A1": ("ПРОТОКОЛ контроля по альтернативному признаку", "title"),
         "A2": ("АО «Зельвор» · ГОСТ Р 51814.3-2001", "subtitle")}
    e.update(heading(4, "1. Паспорт документа"))
    e.update(passport(meta or {}, instrument))
    merges = ["A1:H1", "A2:H2", "A4:H4", "A10:H10", "A14:H14", "A33:H33", "A38:H38", "A41:H41", "A42:H42",
              "A44:H44"]
    if warning:
        e["A9"] = (warning, "warn")
        merges.append("A9:H9")
    e.update(heading(10, "2. Контролируемый признак"))
    e.update({"A11": ("Параметр:", "label"), "B11": ((meta or {}).get("param"), "value"),
              "E11": ("Тип карты:", "label"), "F11": (chart_name, "value"),
              "A12": ("Выборок:", "label"), "B12": (len(a["points"]), "value"),
              "C12": ("Σ несоответствий:", "label"),
              "A13": ("Контрольные границы:", "label"), "B13": (LIMITS_FROM_DATA, "value")})
    e.update(heading(14, "3. Контрольная карта"))
    e.update(heading(33, "4. Расчётные показатели"))
    e.update({"A34": ("CL:", "label"), "B34": (a["cl"], "num4"), "A35": ("Точек вне границ:", "label"),
              "B35": (len(a["outOfLimits"]), "value")})
    e.update(heading(38, "5. Оценка возможностей процесса"))
    e.update({"A39": (cap_name + ":", "label"), "B39": (a["capabilityP"], "num4"), "E39": ("Основание:", "label"),
              "F39": ("ГОСТ Р 51814.3, табл. 7", "value")})
    e.update(heading(41, "6. Заключение"))
    e["A42"] = (conclusion, "wrap")
    e.update(heading(44, "7. Подписи"))
    signs, sign_merges = sign_rows(45, (meta or {}).get("operator", ""))
    e.update(signs)
    check_widths(ws, ATTR_WIDTHS)
    return e, merges + sign_merges


def check_p_vary(wb, ws, path, facts):
    a = facts["attribute"]
    meta = dict(META, protocolNo="SPC-1", param="Трещины")
    e, merges = attr_common(ws, facts, "p-карта (доля несоответствующих)", "p̄ (средняя доля несоответствующих)",
                            facts["conclusion"], meta, "Лупа № 2", "⚠ Поверка средства измерения истекла 01.01.2020")
    e.update({"D12": (10, "value"), "E12": ("Σ единиц:", "label"), "F12": (180, "value"),
              "C34": ("UCL (ступенчатая):", "label"),
              "D34": (comma("%.4f … %.4f" % (min(a["ucl"]), max(a["ucl"]))), "value"),
              "E34": ("LCL:", "label"), "F34": ("нет (расчётная < 0)", "value")})
    check_cells(ws, e)
    check_merges(ws, merges)
    check_heights(ws, {1: 26, 4: 20, 10: 20, 14: 20, 33: 20, 38: 20, 41: 20, 44: 20,
                       42: wrap_height(facts["conclusion"], 124)})
    check_pictures(path, [(0, 14, 4, 4, round(900 * 0.34), round(500 * 0.34))])


def check_np_const(wb, ws, path, facts):
    a = facts["attribute"]
    e, merges = attr_common(ws, facts, "np-карта (число несоответствующих)", "p̄ (средняя доля несоответствующих)",
                            facts["conclusion"])
    lcl = [v for v in a["lcl"] if v is not None]
    e.update({"D12": (sum(1 + i % 4 for i in range(25)), "value"), "E12": ("Σ единиц:", "label"),
              "F12": (1250, "value"), "A15": ("(график — в предпросмотре/PDF)", "label"),
              "C34": ("UCL:", "label"), "D34": (a["ucl"][0], "num4"), "E34": ("LCL:", "label"),
              "F34": (lcl[0], "num4") if lcl else ("нет (расчётная < 0)", "value")})
    check_cells(ws, e)
    check_merges(ws, merges)


def check_c_low(wb, ws, path, facts):
    a = facts["attribute"]
    e, merges = attr_common(ws, facts, "c-карта (число несоответствий)", "c̄ (среднее число несоответствий)",
                            facts["conclusion"])
    e.update({"D12": (7, "value"), "A15": ("(график — в предпросмотре/PDF)", "label"),
              "C34": ("UCL:", "label"), "D34": (a["ucl"][0], "num4"), "E34": ("LCL:", "label"),
              "F34": ("нет (расчётная < 0)", "value"), "A36": ("Предупреждение:", "label"),
              "B36": (a["adequacyMsg"], "value")})
    check_cells(ws, e)
    check_merges(ws, merges)


def check_u_chart(wb, ws, path, facts):
    want = ("Средний уровень несоответствий: ū = 0,1200. Выборок за контрольными границами нет — процесс "
            "статистически управляем.")
    check_cells(ws, {"A42": (want, "wrap"), "F11": ("u-карта (несоответствий на единицу)", "value"),
                     "A39": ("ū (несоответствий на единицу):", "label"), "E12": ("Σ единиц:", "label"),
                     "F12": (100, "value")}, exact=False)


# Gauge study.
GRR_HEAD = {"A1": ("ПРОТОКОЛ анализа измерительной системы (Gage R&R)", "title"),
            "A2": ("АО «Зельвор» · ГОСТ Р 51814.5-2005 / MSA 4-е изд.", "subtitle"),
            "A4": ("1. Паспорт документа", "blockH"), "A9": ("2. Объект исследования", "blockH"),
            "A10": ("Параметр:", "label"), "E10": ("Средство измерения:", "label"), "A11": ("Метод:", "label"),
            "A12": ("Схема:", "label"), "E12": ("Допуск:", "label")}


def grr_wrap_height(text, width):
    per = max(width, 20)
    lines = 1 + sum(max(1, -(-len(p) // per)) for p in text.split("\n"))
    return min(400, max(20, 15 * lines))


def pct_ru(v):
    s = repr(float(v))
    if s.endswith(".0"):
        s = s[:-2]
    return s.replace(".", ",")


CRITERIA = ("< 10 % — годно; 10–30 % — условно; > 30 % — негодно; ndc ≥ 5 (пороги M-REF; база MSA-4 / "
            "ГОСТ Р 51814.5)")
VERDICT_RU = {"acceptable": "ГОДНО (< 10 %)", "conditional": "УСЛОВНО ПРИГОДНО (10–30 %)",
              "unacceptable": "НЕГОДНО (> 30 %)"}


def verdict_row(row, base, pct, verdict):
    return {f"A{row}": (base, "label"), f"B{row}": (pct, "num4"),
            f"D{row}": (VERDICT_RU[verdict], "verdict:" + verdict)}


def check_grr_arm(wb, ws, path, facts):
    r = facts
    sh = r["sheet"]
    width = 12
    if ws.title != "Протокол GRR":
        fail(f"лист {ws.title!r}")
    e = dict(GRR_HEAD)
    e.update(passport({"protocolNo": "MSA/Цех 1:07", "date": "2024-06-02", "operator": "Контролёр 1",
                       "workshop": "Цех 1", "partName": "Вал", "drawingNo": "ВЛ-01"},
                      first_label="Исследование провёл:"))
    e.update({"B10": ("Диаметр, мм", "value"), "F10": ("Микрометр № 7", "value"),
              "B11": ("Метод средних и размахов (ГОСТ Р 51814.5, п. 6.2)", "value"),
              "B12": ("10 деталей × 3 оператора × 3 повтора", "value"), "F12": ("9,5 … 11,5", "value"),
              "A13": ("⚠ Поверка средства измерения истекла 01.06.2024", "gwarn"),
              "A15": ("3. Результаты измерений — лист сбора данных (MSA-4)", "blockH"),
              "A16": ("Оператор / замер", "tblHead"), "B16": ("Деталь 1", "tblHead"),
              "K16": ("Деталь 10", "tblHead"), "L16": ("Среднее", "tblHead"),
              "A17": ("A — Контролёр 1", "opHead"), "A18": ("Замер 1", "label"), "B18": (10.0, "tblNum"),
              "C20": (10.104, "tblNum"), "A21": ("Среднее X̄", "calcLabel"), "L21": (sh["ops"][0]["mean"], "calcNum"),
              "A22": ("Размах R", "calcLabel"), "B22": (sh["ops"][0]["ranges"][0], "calcNum"),
              "A23": ("Оператор B", "opHead"), "A29": ("Оператор C", "opHead"),
              "A35": ("Среднее по детали X̄p", "calcLabel"), "L35": (sh["xBarBar"], "calcNum"),
              "A36": ("Средний размах по детали R̄", "calcLabel"), "L36": (sh["rBarBar"], "calcNum"),
              "A37": ("Контролёры: A — Контролёр 1 · B · C", "label"), "A38": (None, None),
              "A39": ("Сводка листа сбора:", "label"), "A40": ("X̿ (общее среднее):", "label"),
              "B40": (sh["xBarBar"], "num4"), "A41": ("R̄̄ (средний размах):", "label"),
              "A42": ("X̄_DIFF (размах средних операторов):", "label"),
              "A43": ("R_p (размах средних по деталям):", "label"), "A44": ("UCL_R = D4 · R̄̄:", "label"),
              "B44": (sh["uclR"], "num4"), "D44": (f"D4 = {pct_ru(sh['d4'])} (повторов: 3)", "label"),
              "A45": ("UCL(x) = X̿ + A₂ · R̄̄:", "label"),
              "D45": (f"A₂ = {pct_ru(sh['a2'])} (повторов: 3)", "label"),
              "A46": ("LCL(x) = X̿ − A₂ · R̄̄:", "label"), "D46": (None, None),
              "A50": ("4. Компоненты изменчивости измерительной системы", "blockH"),
              "A51": ("Компонент", "tblHead"), "B51": ("σ", "tblHead"), "C51": ("% к TV", "tblHead"),
              "A52": ("Сходимость (EV) · %EV = 100 · EV / TV", "label"), "B52": (r["ev"], "num4"),
              "C52": (r["pctEv"], "num4"),
              "A54": ("Сходимость и воспроизводимость (GRR) · %GRR = 100 · GRR / TV", "label"),
              "A56": ("Общая изменчивость (TV) = √(GRR² + PV²)", "label"), "B56": (r["tv"], "num4"),
              "C56": (None, None), "A57": (None, None),
              "A58": ("5. Заключение о пригодности измерительной системы", "blockH"),
              "A61": ("ndc (число различимых категорий):", "label"), "B61": (r["ndcFloor"], "value"),
              "A62": ("Критерии приёмлемости:", "label"), "B62": (CRITERIA, "value"),
              "A64": ("6. Заключение", "blockH"), "A67": ("7. Подписи", "blockH"),
              "A68": ("Исследование провёл:", "label"), "B68": ("Инженер по качеству", "value"),
              "D68": (SIGN + " / Контролёр 1", "value"), "A69": ("Проверил:", "label"),
              "D69": (SIGN, "value")})
    e.update(verdict_row(59, "%GRR по изменчивости (TV):", r["pctGrr"], r["verdictTv"]))
    e.update(verdict_row(60, "%GRR по допуску:", r["pctGrrTol"], r["verdictTol"]))
    check_cells(ws, e, exact=False)
    limits = ws["A47"].value or ""
    if not limits.startswith("Границы карты средних очерчивают") or "вне границ 10 из 10" not in limits:
        fail(f"A47: {limits!r}")
    if not (ws["A48"].value or "").startswith("Константы MSA-4: K₁ = "):
        fail(f"A48: {ws['A48'].value!r}")
    conclusion = ws["A65"].value or ""
    paragraphs = conclusion.split("\n")
    if len(paragraphs) != 2 or "ndc" in paragraphs[1] or not facts["conclusion"].startswith(paragraphs[0]):
        fail(f"A65: два абзаца, второй без ndc: {conclusion!r}")
    check_styled(path, ["L13"], "A13")
    check_styled(path, ["L17"], "A17")
    check_styled(path, ["L37"], "A37")
    check_styled(path, ["L65"], "A65")
    check_styled(path, ["G59"], "D59")
    check_styled(path, ["L15", "B15"], None)
    merges = ["A1:L1", "A2:L2", "A4:L4", "A9:L9", "A13:L13", "A15:L15", "A17:L17", "A23:L23", "A29:L29",
              "A37:L37", "A47:L47", "A48:L48", "A50:L50", "A58:L58", "D59:G59", "D60:G60", "A64:L64",
              "A65:L65", "A67:L67"]
    check_merges(ws, merges)
    widths = {"A": 34, **{c: 12 for c in "BCDEFGHIJKL"}}
    check_widths(ws, widths)
    if width_of(ws, "M") is not None:
        fail("столбец M не должен иметь ширины")
    note = 12 * width + 22
    heights = {1: 26, 4: 20, 9: 20, 13: grr_wrap_height(ws["A13"].value, note), 15: 20,
               37: grr_wrap_height(ws["A37"].value, note), 47: grr_wrap_height(limits, note),
               48: grr_wrap_height(ws["A48"].value, note), 50: 20, 58: 20, 64: 20,
               65: grr_wrap_height(conclusion, note), 67: 20}
    check_heights(ws, heights)


def check_grr_anova(wb, ws, path, facts):
    r = facts
    e = dict(GRR_HEAD)
    e.update({"B10": (None, None), "F10": ("— (не привязано к реестру СИ)", "value"),
              "B11": ("Дисперсионный анализ ANOVA (MSA-4)", "value"),
              "B12": ("5 деталей × 2 оператора × 2 повтора", "value"),
              "F12": ("не задан — оценка только по TV", "value"), "A13": (None, None),
              "A14": ("3. Результаты измерений — лист сбора данных (MSA-4)", "blockH"),
              "A15": ("Оператор / замер", "tblHead"), "G15": ("Среднее", "tblHead"),
              "A16": ("Оператор A", "opHead"), "A21": ("Оператор B", "opHead"),
              "A28": (None, None), "A29": ("Сводка листа сбора:", "label"),
              "A40": ("4. Компоненты изменчивости измерительной системы", "blockH")})
    row = 44
    if r["int"] > 0:
        e[f"A{row}"] = ("Взаимодействие оператор × деталь (INT) · %INT = 100 · INT / TV", "label")
        row += 1
    else:
        e["A44"] = ("Сходимость и воспроизводимость (GRR) · %GRR = 100 · GRR / TV", "label")
    ms_title = ("Средние квадраты (ANOVA, взаимодействие объединено с ошибкой):" if r.get("pooled")
                else "Средние квадраты (ANOVA):")
    row += 3
    e.update({f"A{row}": (ms_title, "label"), f"A{row + 1}": ("MS детали:", "label"),
              f"B{row + 1}": (r.get("msParts", 0), "num4"), f"C{row + 1}": ("MS операторы:", "label"),
              f"E{row + 1}": ("MS взаимод.:", "label"), f"G{row + 1}": ("MS ошибка:", "label"),
              f"H{row + 1}": (r.get("msError", 0), "num4"),
              f"A{row + 3}": ("5. Заключение о пригодности измерительной системы", "blockH"),
              f"A{row + 5}": ("ndc (число различимых категорий):", "label")})
    e.update(verdict_row(row + 4, "%GRR по изменчивости (TV):", r["pctGrr"], r["verdictTv"]))
    check_cells(ws, e, exact=False)
    if ws[f"A{row + 6}"].value != "Критерии приёмлемости:" or ws[f"A{row + 9}"].value != facts["conclusion"]:
        fail(f"критерии и заключение: {ws[f'A{row + 6}'].value!r} / {ws[f'A{row + 9}'].value!r}")
    if ws.max_column != 10:
        fail(f"ширина листа {ws.max_column}, ожидалось 10 столбцов")


def check_grr_range(wb, ws, path, facts):
    r = facts
    e = dict(GRR_HEAD)
    fixed = ("Метод размахов оценивается только по полю допуска, а границы USL/LSL не заданы: заключение о "
             "пригодности измерительной системы по данному исследованию не делается. Укажите границы допуска в "
             "паспорте характеристики и повторите анализ.")
    e.update({"B10": ("Толщина стенки", "value"), "F10": ("— (не привязано к реестру СИ)", "value"),
              "B11": ("Метод размахов — быстрая приёмка (MSA-4)", "value"),
              "B12": ("5 деталей × 2 оператора × 1 замер", "value"),
              "F12": ("не задан — заключение о пригодности невозможно", "value"),
              "A14": ("3. Результаты измерений — лист сбора данных (MSA-4)", "blockH"),
              "A15": ("Деталь", "tblHead"), "B15": ("Оператор A", "tblHead"), "C15": ("Оператор B", "tblHead"),
              "D15": ("|A−B|", "tblHead"), "A16": (1, None), "B16": (1.0, "tblNum"), "C16": (1.01, "tblNum"),
              "D16": (abs(1.0 - 1.01), "calcNum"), "A20": (5, None), "C21": ("R̄", "calcLabel"),
              "D21": (r["rBar"], "calcNum"), "A23": ("4. Расчёт (метод размахов)", "blockH"),
              "A24": ("Средний размах R̄:", "label"), "B24": (r["rBar"], "num4"), "C24": ("d₂*:", "label"),
              "D24": (r["d2star"], "num4"), "E24": ("GRR = R̄/d₂*:", "label"), "F24": (r["grr"], "num4"),
              "A26": ("5. Заключение о пригодности измерительной системы", "blockH"),
              "A27": ("Допуск не задан — метод размахов оценивается только по допуску.", "label"),
              "A28": ("Критерии приёмлемости:", "label"), "B28": (CRITERIA, "value"),
              "A30": ("6. Заключение", "blockH"), "A31": (fixed, "wrap"), "A33": ("7. Подписи", "blockH"),
              "A34": ("Исследование провёл:", "label"), "D34": (SIGN + " / ", "value"),
              "A35": ("Проверил:", "label"), "D35": (SIGN, "value"), "A36": (None, None)})
    check_cells(ws, e, exact=False)
    check_widths(ws, {"A": 34, "B": 12, "J": 12})
    if width_of(ws, "K") is not None:
        fail("столбец K не должен иметь ширины")


SUMMARY_WIDTHS = dict(A=34, B=14, C=14, D=18, E=18, F=16, G=10, H=22)
VOID_NOTE = ("Аннулированные протоколы остаются в журнале в исходном виде и печатаются с отметкой об "
             "аннулировании; в разбивки настоящей сводки они не входят.")


def summary_expected(frm, to, kind, workshop, operator, date, total, voided, statuses, spc, products, grr, msa):
    e = {"A1": ("СВОДНЫЙ ОТЧЁТ по протоколам за период", "title"),
         "A2": ("АО «Зельвор» · журнал протоколов (M-LOG)", "subtitle")}
    e.update(heading(4, "1. Период и охват"))
    e.update({"A5": ("Период с:", "label"), "B5": (frm, "value"), "E5": ("по:", "label"), "F5": (to, "value"),
              "A6": ("Тип протоколов:", "label"), "B6": (kind, "value"), "E6": ("Цех:", "label"),
              "F6": (workshop, "value"), "A7": ("Протоколов в сводке:", "label"), "B7": (total, "value"),
              "E7": ("Аннулировано:", "label"), "F7": (voided, "value"),
              "A8": ("Сводку сформировал:", "label"), "B8": (operator, "value"),
              "E8": ("Дата формирования:", "label"), "F8": (date, "value")})
    e.update(heading(10, "2. Распределение по статусам (количественные карты)"))
    e.update({"A11": ("Статус", "sHead"), "B11": ("Протоколов", "sHead"), "C11": ("Доля, %", "sHead")})
    for i, (code, (count, share)) in enumerate(zip(("excellent", "acceptable", "warning", "critical"), statuses)):
        e.update({f"A{12 + i}": (STATUS[code][0], "sstatus:" + code), f"B{12 + i}": (count, "sNum"),
                  f"C{12 + i}": (share, "sNum")})
    graded = sum(count for count, _ in statuses)
    e.update({"A16": ("БЕЗ ДОПУСКА", "sstatus:none"), "B16": (max(0, spc - graded), "sNum"), "C16": ("—", "sNum"),
              "A17": ("Всего протоколов SPC:", "label"), "B17": (spc, "value")})
    e.update(heading(18, "3. По изделиям"))
    e.update({"A19": ("Изделие", "sHead"), "B19": ("Протоколов", "sHead"), "C19": ("из них критических", "sHead")})
    merges = ["A1:H1", "A2:H2", "A4:H4", "B6:C6", "A10:H10", "A18:H18"]
    if not products:
        e["A20"] = ("За период действующих протоколов нет.", "label")
        merges.append("A20:H20")
        a = 21
    else:
        for i, (name, n, crit) in enumerate(products):
            e.update({f"A{20 + i}": (name, "value"), f"B{20 + i}": (n, "sNum"), f"C{20 + i}": (crit, "sNum")})
        a = 20 + len(products)
    e.update(heading(a + 1, "4. Вердикты анализа измерительных систем (Gage R&R)"))
    e.update({f"A{a + 2}": ("Вердикт", "sHead"), f"B{a + 2}": ("Протоколов", "sHead"),
              f"A{a + 3}": ("ГОДНО", "value"), f"B{a + 3}": (grr[0], "sNum"),
              f"A{a + 4}": ("УСЛОВНО ПРИГОДНО", "value"), f"B{a + 4}": (grr[1], "sNum"),
              f"A{a + 5}": ("НЕГОДНО", "value"), f"B{a + 5}": (grr[2], "sNum"),
              f"A{a + 6}": ("Всего протоколов MSA:", "label"), f"B{a + 6}": (msa, "value")})
    e.update(heading(a + 8, "5. Аннулированные протоколы"))
    e.update({f"A{a + 9}": ("Аннулировано за период:", "label"), f"B{a + 9}": (voided, "value"),
              f"A{a + 10}": (VOID_NOTE, "wrap")})
    e.update(heading(a + 12, "6. Подписи"))
    signs, sign_merges = sign_rows(a + 13, operator or "")
    e.update(signs)
    merges += [f"A{a + 1}:H{a + 1}", f"A{a + 8}:H{a + 8}", f"A{a + 10}:H{a + 10}", f"A{a + 12}:H{a + 12}"]
    return e, merges + sign_merges, a


def check_summary_empty(wb, ws, path, facts):
    e, merges, a = summary_expected("с начала журнала", "по последнюю запись", "все (SPC и MSA)", None,
                                    "Инженер 1", "2024-06-01", 0, 0, [(0, "—")] * 4, 0, [], (0, 0, 0), 0)
    if ws.title != "Сводка" or a != 21 or ws["A22"].value != "4. Вердикты анализа измерительных систем (Gage R&R)" \
            or ws["A34"].value != "Исследование провёл:" or ws["A35"].value != "Проверил:":
        fail("пустой журнал: раздел 4 в строке 22, подписи в строках 34 и 35")
    check_cells(ws, e)
    check_merges(ws, merges)
    check_widths(ws, SUMMARY_WIDTHS)
    check_heights(ws, {1: 26, 4: 20, 10: 20, 18: 20, 22: 20, 29: 20, 31: wrap_height(VOID_NOTE, 146), 33: 20})


def check_summary_three(wb, ws, path, facts):
    e, merges, a = summary_expected("2024-05-01", "2024-05-31", "MSA — анализ измерительных систем", "Цех 2",
                                    None, None, 9, 2, [(1, "33,3"), (1, "33,3"), (0, "0,0"), (1, "33,3")], 5,
                                    [("Вал", 4, 1), ("(изделие не указано)", 3, 0), ("Шестерня", 2, 0)],
                                    (2, 3, 1), 6)
    if a != 23 or ws["A24"].value != "4. Вердикты анализа измерительных систем (Gage R&R)" \
            or ws["A29"].value != "Всего протоколов MSA:":
        fail("три изделия: раздел 4 в строке 24, вердикты 26–28, всего MSA в строке 29")
    check_cells(ws, e)
    check_merges(ws, merges)


def check_opens(wb, ws, path, facts):
    pass


def check_pictures_only(wb, ws, path, facts):
    check_pictures(path, [tuple(p) for p in facts["pictures"]])


def check_cell(wb, ws, path, facts):
    for ref, value in facts.items():
        if ws[ref].value != value:
            fail(f"{ref}: {ws[ref].value!r}, ожидалось {value!r}")


def check_texts(wb, ws, path, facts):
    """facts: texts each of which some cell of the sheet holds exactly."""
    held = {c.value for row in ws.iter_rows() for c in row if isinstance(c.value, str)}
    for text in facts:
        if text not in held:
            fail(f"нет ячейки с текстом {text!r}")


CHECKS = {name[len("check_"):]: fn for name, fn in globals().items() if name.startswith("check_")
          and name[len("check_"):] in ("spc_full", "spc_plain", "spc_broken", "spc_model", "p_vary", "np_const", "c_low",
                                        "u_chart", "grr_arm", "grr_anova", "grr_range", "summary_empty",
                                        "summary_three", "opens", "cell", "spc_decimals", "texts")}
CHECKS["pictures"] = check_pictures_only


def main():
    check, path, facts_path = sys.argv[1:4]
    with open(facts_path, encoding="utf-8") as f:
        facts = json.load(f)
    try:
        wb = openpyxl.load_workbook(path)
    except Exception as e:  # the reader refused the file
        print(f"книга не открывается: {type(e).__name__}: {e}")
        return 1
    # A control chart's workbook has its raw values on a second sheet; it opens on the first.
    if len(wb.sheetnames) != 1 and wb.sheetnames != ["Протокол", "Значения"]:
        fail(f"листы {wb.sheetnames}, ожидался один")
    ws = wb.active
    if ws.title != wb.sheetnames[0]:
        fail(f"книга открывается на листе {ws.title!r}")
    CHECKS[check](wb, ws, path, facts)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
