import { describe, expect, test } from "vitest";
import { splitDelimited } from "./delimited";
import { decodeTable } from "./decode";
import { extractValues } from "./extract";
import { MAX_FILE_BYTES, openTableFile, type OpenedTable } from "./file";
import workbook from "./fixtures/small.xlsx?inline";
import { gridText, type NumberFormat } from "./number-format";

async function open(content: BlobPart, name = "замеры.csv"): Promise<OpenedTable> {
  const r = await openTableFile(new File([content], name));
  if (!r.ok) throw new Error(r.message);
  return r.table;
}

describe("a CSV file: layout guessed and values read", () => {
  test.each([
    ["semicolon, decimal comma, header", "Время;Значение\n10:00;10,05\n10:05;9,98\n", ";", ",", "none", true],
    ["comma, decimal point", "a,b\n1,10.05\n2,9.98\n", ",", ".", "none", true],
    ["tab, no header", "1\t10,05\n2\t9,98\n", "\t", ",", "none", false],
    ["one column with a decimal comma (not comma-separated)", "10,05\n9,98\n10,1\n", ";", ",", "none", false],
    ["thousands by points", "x;y\n1;1.000,92\n2;2.500,5\n", ";", ",", ".", true],
    ["thousands by spaces", "x;y\n1;1 000,92\n2;2\u00a0500,5\n3;3\u202f000,25\n", ";", ",", "space", true],
    ["thousands by commas in quotes", 'x,y\n1,"1,000.92"\n2,"2,500.5"\n', ",", ".", ",", true],
    ["dates are not numbers grouped by points", "Дата;y\n16.12.2026;10,05\n17.12.2026;9,98\n", ";", ",", "none", true],
    ["three decimals read as decimals", "x;y\n1;10.250\n2;10.125\n", ";", ".", "none", true],
  ] as const)("%s", async (_, text, separator, decimal, thousands, header) => {
    const t = await open(text);
    expect(t.settings).toEqual({ separator, format: { decimal, thousands }, header });
  });

  test("BOM, CRLF, blank lines and quoted fields holding separators, quotes and line breaks", async () => {
    const text = '\ufeffИзделие;Значение\r\n\r\n"Вал; ""А""";10,05\r\n;\r\n"Вал\r\nБ";9,98\r\n\r\n';
    const t = await open(text);
    expect(t.settings.header).toBe(true);
    expect(t.body.rows).toEqual([
      ["Изделие", "Значение"],
      ['Вал; "А"', "10,05"],
      ["Вал\r\nБ", "9,98"],
    ]);
    expect(t.body.lines).toEqual([1, 3, 5]);
  });

  test("a file in Windows-1251 is read", async () => {
    // "Знач\n1,5\n" in Windows-1251.
    const t = await open(new Uint8Array([0xc7, 0xed, 0xe0, 0xf7, 10, 0x31, 0x2c, 0x35, 10]));
    expect(t.body.rows).toEqual([["Знач"], ["1,5"]]);
  });

  test("10^5 rows of a gauge log", async () => {
    const lines = ["№;Время;Размер, мм"];
    for (let i = 1; i <= 100_000; i++)
      lines.push(`${i};10:${i % 60};"${(10 + (i % 7) / 100).toFixed(2).replace(".", ",")}"`);
    const t = await open(lines.join("\r\n"));
    expect(t.settings).toEqual({ separator: ";", format: { decimal: ",", thousands: "none" }, header: true });
    const x = extractValues(t.body, true, t.settings.format, { kind: "columns", columns: [2] }, 10);
    expect(x.rows.length).toBe(100_000);
    expect(x.rows[99_999]).toEqual(["10,05"]);
    expect(x.unreadableTotal).toBe(0);
    // A correctness case, not a timing: the shared machine may be slow.
  }, 60_000);
});

describe("refused files", () => {
  test.each([
    ["an unclosed quote", 'a;b\n1;2\n3;"4\n5;6\n', "m.csv", /строка 3, поле 2 — кавычка/],
    ["binary data", "a;b\n1;2\n3;\u0000\u0001", "m.csv", /строка 3, поле 2 — двоичные данные/],
    ["a workbook named .csv", "PK\u0003\u0004....", "m.csv", /архив или книга Excel/],
    ["another kind", "1;2", "m.pdf", /только таблицы .csv, .txt и .xlsx/],
    ["nothing in it", "\r\n;;\r\n", "m.txt", /нет данных/],
    ["a damaged workbook", "not a zip", "m.xlsx", /не читается как книга XLSX/],
  ])("%s", async (_, content, name, message) => {
    const r = await openTableFile(new File([content], name));
    expect(r.ok).toBe(false);
    expect(!r.ok && r.message).toMatch(message);
  });

  test("a file over 32 MiB is refused before it is read", async () => {
    const huge = { name: "big.csv", size: MAX_FILE_BYTES + 1, arrayBuffer: () => Promise.reject(new Error("read")) };
    const r = await openTableFile(huge as unknown as File);
    expect(!r.ok && r.message).toMatch(/больше 32 МиБ/);
  });

  test("splitting stops past the most values, at the line it reached", () => {
    expect(splitDelimited("1;2\n3;4\n5;6\n", ";", 4)).toEqual({ ok: false, reason: "values", line: 3, field: 1 });
  });

  test("500 001 values are refused", async () => {
    const r = await openTableFile(new File(["1;2;3;4;5\n".repeat(100_000) + "6\n"], "m.csv"));
    expect(!r.ok && r.message).toMatch(/больше 500 000 значений.*строке 100001/);
  }, 60_000);
});

describe("gridText", () => {
  const f = (decimal: "," | ".", thousands: NumberFormat["thousands"]): NumberFormat => ({ decimal, thousands });
  test.each([
    ["10,05", f(",", "none"), "10,05"],
    ["10.05", f(",", "none"), null],
    ["10.05", f(".", "none"), "10,05"],
    ["1.000,92", f(",", "."), "1000,92"],
    ["-12.345.678,5", f(",", "."), "-12345678,5"],
    ["1 000,92", f(",", "space"), "1000,92"],
    ["1\u00a0000,92", f(",", "space"), "1000,92"],
    ["1\u202f000,92", f(",", "space"), "1000,92"],
    ["1,000.92", f(".", ","), "1000,92"],
    ["1,00.92", f(".", ","), null],
    ["10 00,5", f(",", "space"), null],
    ["1 000,92", f(",", "none"), null],
    ["1.5e-3", f(".", "none"), "1,5e-3"],
    ["12мм", f(",", "none"), null],
  ] as const)("%j in %j → %j", (text, format, want) => {
    expect(gridText(text, format)).toBe(want);
  });
});

describe("extractValues", () => {
  const body = {
    rows: [
      ["x1", "x2"],
      ["1,1", "1,2"],
      ["abc", "2,2"],
      ["", ""],
      ["3,1", ""],
      ["4,1", "4,2"],
    ],
    lines: [1, 2, 3, 4, 6, 7],
  };
  const comma = { decimal: ",", thousands: "none" } as const;

  test("columns side by side: an unreadable cell is listed with its line and column and left out", () => {
    const x = extractValues(body, true, comma, { kind: "columns", columns: [0, 1] }, 10);
    expect(x.rows).toEqual([
      ["1,1", "1,2"],
      ["", "2,2"],
      ["3,1", ""],
      ["4,1", "4,2"],
    ]);
    expect(x.values).toBe(6);
    expect(x.unreadable).toEqual([{ line: 3, column: 1, text: "abc" }]);
  });

  test("one column cut into subgroups; the short last one stays to be seen as partial", () => {
    const x = extractValues(body, true, comma, { kind: "cut", column: 1, size: 2 }, 10);
    expect(x.rows).toEqual([
      ["1,2", "2,2"],
      ["4,2", ""],
    ]);
  });

  test("the list of unreadable cells is cut at the limit, the total counted", () => {
    const x = extractValues(
      { rows: [["a"], ["b"], ["c"]], lines: [1, 2, 3] },
      false,
      comma,
      {
        kind: "columns",
        columns: [0],
      },
      2,
    );
    expect([x.unreadable.length, x.unreadableTotal, x.rows.length]).toEqual([2, 3, 0]);
  });
});

test("decodeTable names the line and field of the first binary byte", () => {
  const r = decodeTable(new TextEncoder().encode("a\tb\n1\t2\t\u0007"));
  expect(r).toEqual({ ok: false, archive: false, line: 2, field: 3 });
});

test("a workbook: the first sheet with data, numbers as stored, row numbers of the sheet", async () => {
  const bytes = await (await fetch(workbook)).arrayBuffer();
  const t = await open(bytes, "замеры.xlsx");
  expect(t.source).toEqual({ kind: "xlsx", sheet: "Замеры" });
  expect(t.settings.header).toBe(true);
  const x = extractValues(t.body, true, t.settings.format, { kind: "columns", columns: [1] }, 10);
  expect(x.rows).toEqual([["10,25"], ["0,001"], ["9,875"]]);
  expect(x.unreadable).toEqual([{ line: 3, column: 2, text: "abc" }]);
});
