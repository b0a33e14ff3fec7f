#!/usr/bin/env python3
"""Reads back the workbooks of every sheet kind, written from tests/export/excel/fixtures.json
by excel_fixture_sheets, and checks them against the sheets' layout as this file states it. The
writer names the kind of sheet each fixture's report row names in the catalog; this file states
what each kind writes, never which report has which.

  check_sheets.py openpyxl    WRITER FIXTURES WORKDIR   cells, merges, fonts, fills, widths, types
  check_sheets.py libreoffice WRITER FIXTURES WORKDIR   every workbook converts to CSV with
                                                        LibreOffice and shows the same texts
  check_sheets.py rowfit      WRITER FIXTURES WORKDIR   LibreOffice's own fitted height of every data
                                                        row is no taller than the file's, and a row
                                                        of one line keeps the default height
  check_sheets.py reference WRITER FIXTURES WORKDIR   every workbook equals, cell for cell, the dump
                                                        beside FIXTURES (NAME.cells.json for NAME.json)
  check_sheets.py dump      WRITER FIXTURES WORKDIR   prints that dump: values, types, looks, merged
                                                        ranges, row heights and column widths
  check_sheets.py demo BUILD_DIR WORKDIR                 reports 1, 2, 4, 5 and 8 of the analysed
                                                        demonstration log hold their lists
"""
import csv
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unicodedata

# Sheet kind (as the writer names it): file, columns, width factors (A..), subject row, layout
# ("list", "summary", "indicator").
SHEETS = {
    "Summary": ("daytotal.xlsx", 5, [2, 2, 2, 2, 2], False, "summary"),
    "Indicator": ("dayzbfx.xlsx", 3, [3, 8, 2], False, "indicator"),
    "List6": ("dayexcel6.xlsx", 6, [1, 4, 4, 4, 2, 2], False, "list"),
    "List8": ("dayexcel8.xlsx", 8, [2, 2, 2, 2, 4, 4, 4, 4], False, "list"),
    "List5": ("dayexcel5.xlsx", 5, [1, 4, 4, 2, 2], False, "list"),
    "List4": ("dayexcel4.xlsx", 4, [1.5, 4, 2, 2], False, "list"),
    "ExtensionList4": ("dayexcel41.xlsx", 4, [1, 4, 3, 2], True, "list"),
    "ExtensionList5": ("dayexcel51.xlsx", 5, [1, 4, 3, 2, 2], True, "list"),
}
STANDARD_WIDTH = 8.43
GREY, ORANGE = "C0C0C0", "FFC000"
# Fixed bodies: (section text or the list item whose caption it takes, first item, last item).
SUMMARY_BLOCKS = [("基本访问", 1, 6), ("最大访问时段", 8, 11), ("最大访问地区", 13, 16), ("技术统计", 18, 24)]
INDICATOR_BLOCKS = [("基本指标", 1, 2), (3, 4, 7), (8, 9, 11), (12, 13, 14)]
NUMBER = re.compile(r"^-?(0|[1-9][0-9]*)(\.[0-9]+)?$")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def sheet_kind(sheet):
    if sheet.get("kind") not in SHEETS:
        raise SystemExit("fixture %s %r without a sheet: %r" % (sheet["window"], sheet["index"], sheet.get("kind")))
    return SHEETS[sheet["kind"]]


def expected_rows(doc, sheet):
    """The sheet as rows of (kind, texts): kind is title/site/date/subject/header/section/data."""
    name, n, widths, subject, layout = sheet_kind(sheet)
    fixed_title = {"summary": "《概要分析报表》", "indicator": "《指标分析报表》"}.get(layout)
    rows = [("title", [fixed_title or sheet["title"]]), ("site", ["网站：" + doc["site"]]),
            ("date", ["报表日期：" + doc["dateLine"]])]
    if subject:
        rows.append(("subject", [sheet["subject"]]))
    rows.append(("header", sheet["columns"][:n]))
    items = sheet["rows"]
    if layout == "list":
        rows += [("data", item[:n]) for item in items]
    else:
        for section, first, last in SUMMARY_BLOCKS if layout == "summary" else INDICATOR_BLOCKS:
            rows.append(("section", [section if isinstance(section, str) else items[section][0]]))
            rows += [("data", items[i][:n]) for i in range(first, last + 1)]
    return rows


def grid(rows, n):
    return [(texts + [""] * n)[:n] for _, texts in rows]


def run_writer(writer, fixtures, out):
    """Each fixture's sheet kind and the path written, in the fixtures' order ("" when none)."""
    result = subprocess.run([writer, fixtures, out], capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "writer failed: %s" % result.stderr)
    return [tuple(line.split("\t", 1)) for line in result.stdout.splitlines() if line]


def folder_of(doc, out):
    return os.path.join(out, "Report", doc["site"].strip() + "_Report")


def check_openpyxl(doc, out):
    import openpyxl
    folder = folder_of(doc, out)
    for sheet in doc["sheets"]:
        name, n, widths, subject, layout = sheet_kind(sheet)
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            check(False, "%s missing" % path)
            continue
        ws = openpyxl.load_workbook(path).active
        where = name
        last = openpyxl.utils.get_column_letter(n)
        merged = {str(r) for r in ws.merged_cells.ranges}
        rows = expected_rows(doc, sheet)
        check(ws.max_row == len(rows), "%s: %d rows, expected %d" % (where, ws.max_row, len(rows)))
        check(ws.max_column == n, "%s: %d columns, expected %d" % (where, ws.max_column, n))
        for r, (kind, texts) in enumerate(rows, start=1):
            a = ws.cell(r, 1)
            if kind in ("title", "site", "date", "subject", "section"):
                check("A%d:%s%d" % (r, last, r) in merged, "%s: row %d not merged across A:%s" % (where, r, last))
                check(a.value == texts[0], "%s: A%d is %r, expected %r" % (where, r, a.value, texts[0]))
            if kind in ("title", "site", "date", "subject"):
                bold, size, align = {"title": (True, 16, "center"), "site": (False, 10, "left"),
                                     "date": (False, 10, "right"), "subject": (True, 10, "left")}[kind]
                check(bool(a.font.b) == bold and a.font.sz == size and a.font.name == "宋体",
                      "%s: A%d font %s %s bold=%s" % (where, r, a.font.name, a.font.sz, a.font.b))
                check(a.alignment.horizontal == align, "%s: A%d aligned %s" % (where, r, a.alignment.horizontal))
                check(abs(ws.row_dimensions[r].height - 1.5 * (21 if kind == "title" else 15)) < 0.01,
                      "%s: row %d height %s" % (where, r, ws.row_dimensions[r].height))
            if kind in ("header", "section"):
                colour = GREY if kind == "header" else ORANGE
                # The fill covers the whole worksheet row, not only the written cells.
                row_fill = ws.row_dimensions[r].fill
                check(row_fill is not None and str(row_fill.fgColor.rgb).endswith(colour),
                      "%s: row %d is not filled %s" % (where, r, colour))
                # openpyxl keeps no style for the covered cells of a merged range.
                for c in range(1, n + 1 if kind == "header" else 2):
                    fill = ws.cell(r, c).fill
                    check(fill.fill_type == "solid" and str(fill.fgColor.rgb).endswith(colour),
                          "%s: %s%d fill %s" % (where, openpyxl.utils.get_column_letter(c), r, fill.fgColor.rgb))
            if kind == "section":
                check(a.alignment.horizontal == "left", "%s: section A%d aligned %s" % (where, r, a.alignment.horizontal))
            if kind in ("header", "data"):
                for c, text in enumerate(texts, start=1):
                    cell = ws.cell(r, c)
                    label = "%s: %s%d" % (where, openpyxl.utils.get_column_letter(c), r)
                    if kind == "data" and NUMBER.match(text) and not re.match(r"^-?0\d", text):
                        check(isinstance(cell.value, (int, float)) and not isinstance(cell.value, bool)
                              and abs(cell.value - float(text)) < 1e-9,
                              "%s is %r, expected the number %s" % (label, cell.value, text))
                        decimals = len(text.split(".")[1]) if "." in text else 0
                        fmt = "0." + "0" * decimals if decimals else "0"
                        check(cell.number_format == fmt, "%s format %r, expected %r" % (label, cell.number_format, fmt))
                    elif text == "":
                        check(cell.value in (None, ""), "%s is %r, expected empty" % (label, cell.value))
                    else:
                        # Stored as a string: a text that begins like a formula ("=", "@", "+",
                        # "-") is never a formula a spreadsheet would run.
                        check(cell.value == text and cell.data_type == "s",
                              "%s is %r (type %s), expected the text %r" % (label, cell.value, cell.data_type, text))
            if kind == "header":
                for c in range(1, n + 1):
                    cell = ws.cell(r, c)
                    check(cell.alignment.horizontal == "center" and cell.font.sz == 10,
                          "%s: header %d aligned %s size %s" % (where, c, cell.alignment.horizontal, cell.font.sz))
            if kind == "data":
                for c in range(1, n + 1):
                    cell = ws.cell(r, c)
                    check(cell.alignment.wrap_text and cell.font.sz == 9 and cell.border.left.style == "thin"
                          and cell.border.bottom.style == "thin",
                          "%s: data cell %d,%d lacks the normal style" % (where, r, c))
        # Column alignments of the fixed sheets.
        aligned = {"summary": {2: "right", 3: "right", 4: "right", 5: "right"},
                   "indicator": {2: "left", 3: "right"}}.get(layout, {})
        for r, (kind, _) in enumerate(rows, start=1):
            if kind == "data":
                for c in range(1, n + 1):
                    got = ws.cell(r, c).alignment.horizontal
                    check(got == aligned.get(c), "%s: data %d,%d aligned %s" % (where, r, c, got))
        for c, factor in enumerate(widths, start=1):
            letter = openpyxl.utils.get_column_letter(c)
            dim = ws.column_dimensions[letter]
            width = dim.width if dim.width else STANDARD_WIDTH
            # The file keeps the width with the library's padding of under a character.
            check(abs(width - STANDARD_WIDTH * factor) < 1.0,
                  "%s: column %s width %s, expected %s" % (where, letter, width, STANDARD_WIDTH * factor))
        values = {str(cell.value) for row in ws.iter_rows() for cell in row if cell.value is not None}
        check(not any(v.startswith("LIST-SECTION") for v in values), "%s: a list's section item reached the sheet" % where)


def check_libreoffice(doc, out):
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office:
        check(False, "LibreOffice (soffice) is not installed")
        return
    folder = folder_of(doc, out)
    csv_dir = os.path.join(out, "csv")
    profile = tempfile.mkdtemp(prefix="kovra-lo-profile-")
    files = [os.path.join(folder, sheet_kind(s)[0]) for s in doc["sheets"]]
    command = [office, "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
               "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", csv_dir] + files
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=240)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        check(False, "LibreOffice did not finish within 240 s")
        return
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    check(process.returncode == 0, "LibreOffice failed: %s" % output.decode(errors="replace"))
    for sheet in doc["sheets"]:
        name, n = sheet_kind(sheet)[0], sheet_kind(sheet)[1]
        path = os.path.join(csv_dir, name[:-len(".xlsx")] + ".csv")
        if not os.path.exists(path):
            check(False, "%s was not converted" % name)
            continue
        with open(path, encoding="utf-8", newline="") as f:
            got = [(row + [""] * n)[:n] for row in csv.reader(f)]
        want = grid(expected_rows(doc, sheet), n)
        check(got == want, "%s: CSV differs\n  got  %r\n  want %r" % (name, got, want))


def office_rows(office, paths):
    """For each workbook, per row: (height in points as the file gives it, the height LibreOffice
    fits to the row's wrapped texts), read through a LibreOffice started here and ended by its pid."""
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
    profile = tempfile.mkdtemp(prefix="kovra-lo-profile-")
    pipe = "kovra_rowfit_%d" % os.getpid()
    process = subprocess.Popen([office, "-env:UserInstallation=file://" + profile, "--headless", "--invisible",
                                "--norestore", "--accept=pipe,name=%s;urp;" % pipe],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    result = {}
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        context = None
        for _ in range(240):  # the office takes a few seconds to listen
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except NoConnectException:
                if process.poll() is not None:
                    break
                time.sleep(0.5)
        if context is None:
            check(False, "LibreOffice did not answer on its pipe")
            return result
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        for path in paths:
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (hidden,))
            rows = doc.Sheets.getByIndex(0).Rows
            heights = []
            used = doc.Sheets.getByIndex(0).createCursor()
            used.gotoEndOfUsedArea(False)
            for r in range(used.RangeAddress.EndRow + 1):
                row = rows.getByIndex(r)
                given = row.Height
                row.OptimalHeight = True
                heights.append((given / 35.2778, row.Height / 35.2778))
            result[path] = heights
            doc.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        pass
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        shutil.rmtree(profile, ignore_errors=True)
    return result


def check_rowfit(doc, out):
    """A row as high as its wrapped texts need, as LibreOffice measures them with the fonts it has:
    a long address in a data row is not drawn over the rows above it, and a short row is left alone."""
    import openpyxl
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office:
        check(False, "LibreOffice (soffice) is not installed")
        return
    folder = folder_of(doc, out)
    paths = [os.path.join(folder, sheet_kind(s)[0]) for s in doc["sheets"]]
    measured = office_rows(office, paths)
    several = 0
    for sheet, path in zip(doc["sheets"], paths):
        name = os.path.basename(path)
        if path not in measured:
            check(False, "%s: not measured" % name)
            continue
        ws = openpyxl.load_workbook(path).active
        for r, (kind, texts) in enumerate(expected_rows(doc, sheet), start=1):
            if kind != "data":
                continue
            given, fitted = measured[path][r - 1]
            # Half a point for the conversions between points and hundredths of a millimetre.
            check(given + 0.5 >= fitted, "%s: row %d is %.1f pt high, its texts need %.1f pt" % (name, r, given, fitted))
            if fitted <= 15.5:
                check(ws.row_dimensions[r].height is None,
                      "%s: row %d of one line is given the height %s" % (name, r, ws.row_dimensions[r].height))
            else:
                several += 1
                check(given <= 2 * fitted, "%s: row %d is %.1f pt high for %.1f pt of text" % (name, r, given, fitted))
    # The fixtures hold long addresses and Chinese texts: without them this checks nothing.
    check(several >= 4, "only %d rows of the fixtures need several lines" % several)


def colour_name(colour):
    if colour is None:
        return None
    return str(colour.rgb) if colour.type == "rgb" else "%s:%s" % (colour.type, colour.value)


def look(styled):
    """What a cell, row or column shows: font, fill, alignment, the normal style's edges, number format."""
    f, fill, a, b = styled.font, styled.fill, styled.alignment, styled.border
    return [f.name, f.sz, bool(f.b), fill.fill_type, colour_name(fill.fgColor), a.horizontal, bool(a.wrap_text),
            b.left.style, colour_name(b.left.color), b.bottom.style, styled.number_format]


def workbook_dump(path):
    """The workbook as openpyxl reads it; each distinct look once, cells and rows naming it by number."""
    import openpyxl
    ws = openpyxl.load_workbook(path).active
    looks = []

    def look_number(styled):
        key = look(styled)
        if key not in looks:
            looks.append(key)
        return looks.index(key)

    cells = {}
    for row in ws.iter_rows():
        for cell in row:
            if isinstance(cell, openpyxl.cell.cell.MergedCell):
                cells[cell.coordinate] = "covered"
            elif cell.value is not None or cell.has_style:
                cells[cell.coordinate] = [cell.value, cell.data_type, look_number(cell)]
    rows = {str(r): [d.height, bool(d.customHeight), bool(d.hidden), look_number(d) if d.has_style else None]
            for r, d in sorted(ws.row_dimensions.items())}
    columns = {c: [d.width, bool(d.customWidth), d.min, d.max, look_number(d) if d.has_style else None]
               for c, d in sorted(ws.column_dimensions.items())}
    return {"dimensions": ws.dimensions, "merged": sorted(str(r) for r in ws.merged_cells.ranges), "rows": rows,
            "columns": columns, "cells": cells, "looks": looks}


def written_dumps(doc, out):
    folder = folder_of(doc, out)
    return {name: workbook_dump(os.path.join(folder, name)) for name in sorted({sheet_kind(s)[0] for s in doc["sheets"]})}


def dump_text(dumps):
    """The dumps as JSON, a cell a line; characters a reader cannot see (direction marks, odd blanks) escaped."""
    def text(value):
        out = json.dumps(value, ensure_ascii=False, sort_keys=True)
        return "".join("\\u%04x" % ord(ch) if ord(ch) > 0x7E and unicodedata.category(ch) in ("Cf", "Zs", "Zl", "Zp")
                       else ch for ch in out)
    lines = ["{"]
    for i, (name, d) in enumerate(sorted(dumps.items())):
        lines.append(" %s: {" % text(name))
        lines += ["  %s: %s," % (text(part), text(d[part])) for part in ("dimensions", "merged", "rows", "columns", "looks")]
        cells = sorted(d["cells"].items(), key=lambda item: (int(re.sub(r"^[A-Z]+", "", item[0])), len(item[0]), item[0]))
        lines.append('  "cells": {')
        lines += ["   %s: %s%s" % (text(at), text(v), "," if j + 1 < len(cells) else "") for j, (at, v) in enumerate(cells)]
        lines.append("  }}" + ("," if i + 1 < len(dumps) else ""))
    lines.append("}")
    return "\n".join(lines) + "\n"


def check_reference(doc, out, fixtures):
    """Every workbook as the dump made from the same fixtures says, down to each cell's look."""
    with open(fixtures[:-len(".json")] + ".cells.json", encoding="utf-8") as f:
        want = json.load(f)
    got = json.loads(json.dumps(written_dumps(doc, out)))  # the dump's own types: tuples become lists
    check(sorted(got) == sorted(want), "workbooks %s, the reference has %s" % (sorted(got), sorted(want)))
    for name in sorted(set(got) & set(want)):
        g, w = got[name], want[name]
        for part in ("dimensions", "merged", "rows", "columns"):
            check(g[part] == w[part], "%s: %s differ\n  got  %r\n  want %r" % (name, part, g[part], w[part]))
        for at in sorted(set(g["cells"]) | set(w["cells"]), key=lambda a: (len(a), a)):
            gc, wc = g["cells"].get(at), w["cells"].get(at)
            # Looks by what they hold, not by their number in the dump.
            if isinstance(gc, list):
                gc = gc[:2] + [g["looks"][gc[2]]]
            if isinstance(wc, list):
                wc = wc[:2] + [w["looks"][wc[2]]]
            check(gc == wc, "%s: %s is %r, the reference has %r" % (name, at, gc, wc))


def cell_text(value, number_format):
    """A cell as the list showed it: numbers with the decimals of their format."""
    if value is None:
        return ""
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        decimals = len(number_format.split(".")[1]) if "." in number_format else 0
        return "%.*f" % (decimals, value)
    return str(value)


def check_demo(build, workdir):
    """Reports 1, 2, 4, 5 and 8 of the analysed demonstration log, as show_report --xlsx writes
    them with the Excel button's code: every list text is in its cell."""
    import openpyxl
    home = os.path.join(workdir, "excel_sheets_demo")
    shutil.rmtree(home, ignore_errors=True)
    shutil.copytree(os.path.join(build, "bin"), home)
    if os.path.exists(os.path.join(home, "kovra.db")):
        os.remove(os.path.join(home, "kovra.db"))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([os.path.join(build, "bench", "analyse_log"), "--home", home,
                    os.path.join(home, "sample", "ex261102.log")], check=True, capture_output=True, env=env,
                   timeout=120)
    for index in (1, 2, 4, 5, 8):
        run = subprocess.run([os.path.join(build, "bench", "show_report"), "--home", home, "--site", "0",
                              "--report", str(index), "--month", "2026/11", "--xlsx"],
                             capture_output=True, text=True, env=env, timeout=120)
        lines = [line.split("\t") for line in run.stdout.splitlines()]
        books = [line[1] for line in lines if line[0] == "xlsx"]
        if run.returncode != 0 or len(books) != 1:
            check(False, "report %d: no workbook (%s)" % (index, run.stderr.strip()))
            continue
        end = next(i for i, line in enumerate(lines) if line[0] == "jlzs")
        kinds = [kind for kind, layout in SHEETS.items() if layout[0] == os.path.basename(books[0])]
        if len(kinds) != 1:
            check(False, "report %d: %s is no sheet's file" % (index, books[0]))
            continue
        sheet = {"window": "report", "index": index, "kind": kinds[0], "title": None, "columns": lines[0],
                 "rows": lines[1:end]}
        name, n = sheet_kind(sheet)[0], sheet_kind(sheet)[1]
        check(books[0] == os.path.join(home, "Report", "Demo网站_Report", name), "report %d: %s" % (index, books[0]))
        ws = openpyxl.load_workbook(books[0]).active
        want = grid(expected_rows({"site": "Demo网站", "dateLine": ""}, sheet), n)
        got = [[cell_text(c.value, c.number_format) for c in row] for row in ws.iter_rows(max_col=n)]
        check(got[1] == want[1] and got[2][0].startswith("报表日期：") and got[3:] == want[3:],
              "report %d: the workbook differs from the list\n  got  %r\n  want %r" % (index, got, want))


def main():
    if sys.argv[1] == "demo":
        check_demo(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]))
        for failure in failures:
            print("FAIL", failure)
        print("demo: %d failures" % len(failures))
        return 1 if failures else 0
    mode, writer, fixtures, workdir = sys.argv[1:5]
    with open(fixtures, encoding="utf-8") as f:
        doc = json.load(f)
    out = os.path.join(workdir, "excel_sheets_%s_%s" % (mode, os.path.basename(fixtures)[:-len(".json")]))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    written = run_writer(writer, fixtures, out)
    if len(written) != len(doc["sheets"]):
        print("FAIL the writer named %d of %d sheets" % (len(written), len(doc["sheets"])))
        return 1
    for sheet, (kind, path) in zip(doc["sheets"], written):
        sheet["kind"] = kind
        check(path != "", "%s %d: no workbook written" % (sheet["window"], sheet["index"]))
        check(os.path.basename(path) == sheet_kind(sheet)[0],
              "%s %d: wrote %r for a sheet of kind %s" % (sheet["window"], sheet["index"], path, kind))
    if mode == "dump":
        sys.stdout.write(dump_text(written_dumps(doc, out)))
        return 1 if failures else 0
    if mode == "openpyxl":
        check_openpyxl(doc, out)
    elif mode == "reference":
        check_reference(doc, out, fixtures)
    elif mode == "rowfit":
        check_rowfit(doc, out)
    else:
        check_libreoffice(doc, out)
    for failure in failures:
        print("FAIL", failure)
    print("%s: %d sheets, %d failures" % (mode, len(doc["sheets"]), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
