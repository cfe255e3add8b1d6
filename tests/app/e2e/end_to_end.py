#!/usr/bin/python3
"""The real program from launch to exported files.

Runs the program driver twice in a fresh home folder on the offscreen
platform: the first run draws a rectangle and a text, saves and quits; the
second opens the saved document from its command line, exports SVG, DXF and
print PNG and quits. Then the files are checked from the outside: the
document as JSON, the SVG rendered by rsvg-convert, the DXF read by ezdxf
and the print PNG's pixel size and density.

The driver draws a 4 x 2 inch rectangle (288 x 144 points) with the text
inside it, so every export covers exactly that rectangle.

usage: end_to_end.py <kestrova_program_driver>
"""

import json
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

WIDTH_PT, HEIGHT_PT = 288, 144
GREY = round(0.78 * 255)  # the rectangle tool's fill
RUN_TIMEOUT = 120

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return ok


def environment(home):
    """The program's environment sealed in `home`, on a desktop-sized
    offscreen screen (the platform's own 800 x 600 is smaller than a
    document window)."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("KESTROVA_")}
    screens = os.path.join(home, "screens.json")
    with open(screens, "w") as f:
        f.write('{"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1600, '
                '"height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}')
    env.update(
        HOME=home,
        XDG_CONFIG_HOME=os.path.join(home, "config"),
        XDG_DATA_HOME=os.path.join(home, "data"),
        XDG_CACHE_HOME=os.path.join(home, "cache"),
        XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
        QT_QPA_PLATFORM="offscreen:configfile=" + screens,
    )
    return env


def run_driver(driver, home, args):
    """Runs one driver step; its exit status and output lines."""
    env = environment(home)
    try:
        done = subprocess.run([driver] + args, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode("utf-8", "replace")
        print(out, (e.stderr or b"").decode("utf-8", "replace"))
        check(False, f"{args[0]}: no exit within {RUN_TIMEOUT} s")
        return None, out.splitlines()
    out = done.stdout.decode("utf-8", "replace")
    err = done.stderr.decode("utf-8", "replace")
    print(f"--- {args[0]} (exit {done.returncode})\n{out}--- its messages\n{err}", flush=True)
    return done.returncode, out.splitlines()


def prepare_home(home):
    """A user's first start, except that nothing reaches the network: the
    font service addresses are emptied (the text uses a shipped family) and
    automatic update checks are declined ahead of the question."""
    os.makedirs(os.path.join(home, "runtime"), mode=0o700)
    config = os.path.join(home, "config", "Kestrova")
    os.makedirs(config)
    with open(os.path.join(config, "Kestrova.conf"), "w") as f:
        f.write("[General]\nfontMetadataBaseURL=\nfontCSSBaseURL=\nautomaticUpdateChecks=false\n")


def read_png(path):
    """Width, height, pixels per metre (or None) and rows of RGBA tuples of
    an 8-bit, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, ppm = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"pHYs":
            x, y, unit = struct.unpack(">IIB", body)
            ppm = (x, y) if unit == 1 else None
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"unsupported PNG: depth {depth}, colour {colour}")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prior = [], bytearray(stride)
    for r in range(height):
        start = r * (stride + 1)
        filt, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prior[i]
            c = prior[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        prior = line
        px = []
        for i in range(0, stride, channels):
            v = line[i:i + channels]
            if channels == 1:
                px.append((v[0], v[0], v[0], 255))
            elif channels == 2:
                px.append((v[0], v[0], v[0], v[1]))
            elif channels == 3:
                px.append((v[0], v[1], v[2], 255))
            else:
                px.append(tuple(v))
        rows.append(px)
    return width, height, ppm, rows


def check_picture(name, path, width, height):
    """The picture is the rectangle: its size, opaque grey inside with the
    black text over part of it."""
    try:
        w, h, ppm, rows = read_png(path)
    except (OSError, ValueError, zlib.error) as e:
        check(False, f"{name}: cannot read {path}: {e}")
        return None
    print(f"{name}: {w} x {h} px, density {ppm}")
    check(abs(w - width) <= 1 and abs(h - height) <= 1,
          f"{name}: {w} x {h} px, expected {width} x {height}")
    # Right of the text, where only the rectangle shows.
    r, g, b, a = rows[h // 2][w * 9 // 10]
    check(a == 255 and all(abs(c - GREY) <= 2 for c in (r, g, b)),
          f"{name}: the rectangle's grey is missing, found {(r, g, b, a)}")
    dark = sum(1 for row in rows for p in row if p[3] > 200 and max(p[:3]) < 60)
    share = dark / (w * h)
    print(f"{name}: dark (text) pixels {share:.3%}")
    check(0.005 < share < 0.3, f"{name}: the text's black covers {share:.3%} of the picture")
    return ppm


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    driver = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="kestrova-e2e-") as tmp:
        home = os.path.join(tmp, "home")
        prepare_home(home)
        docs = os.path.join(tmp, "My Stickers")
        os.makedirs(docs)
        document = os.path.join(docs, "badge.kestrova")

        # First run: draw, save, quit.
        status, lines = run_driver(driver, home, ["draw", document])
        check(status == 0, f"draw run ended with {status}")
        check("window: Untitled — Kestrova" in lines, "the program did not open an untitled window")
        check('drawn: 2 items, undo "Typing", window: Untitled — Kestrova (edited)' in lines,
              "the drawing was not reported as one edited document")
        check("saved: badge.kestrova, window: badge — Kestrova" in lines,
              "the draw run did not report the save under the file's name")
        check("quit" in lines and lines[-1] == "exit status 0, 0 failed checks",
              "the draw run did not quit cleanly")
        if not check(os.path.isfile(document), "the document was not written"):
            return

        with open(document, encoding="utf-8") as f:
            saved = json.load(f)
        items = saved.get("items", [])
        print("saved items:", [(i.get("name"), list(i.get("kind", {}))) for i in items])
        if check(len(items) == 2, f"the saved document holds {len(items)} items"):
            rect = items[0]["kind"].get("rect", {})
            # Drawn through view points: equal up to the rounding of the
            # view's zoom and offset, whatever the window's first fit.
            def near(a, b):
                return isinstance(a, (int, float)) and abs(a - b) < 1e-6
            check(near(rect.get("w"), WIDTH_PT) and near(rect.get("h"), HEIGHT_PT),
                  f"saved rectangle {rect}")
            at = items[0].get("transform", [])[4:]
            check(len(at) == 2 and near(at[0], 72) and near(at[1], 72),
                  f"saved rectangle at {items[0].get('transform')}")
            text = items[1]["kind"].get("text", {}).get("_0", {})
            # The family the driver picked, as it reported it.
            picked = next((l.split(' in ', 1)[1].rsplit(' bounds', 1)[0] for l in lines
                           if l.startswith('item: Hi text "Hi" in ')), None)
            check(picked is not None, "the driver did not report the text's family")
            check(text.get("string") == "Hi" and text.get("family") == picked,
                  f"saved text {text.get('string')!r} in {text.get('family')!r}")
            check(items[1].get("name") == "Hi", f"the text is named {items[1].get('name')!r}")

        # Second run: open from the command line, export, quit.
        exports = os.path.join(tmp, "exports")
        os.makedirs(exports)
        status, lines = run_driver(driver, home, ["reopen", document, exports])
        check(status == 0, f"reopen run ended with {status}")
        check("reopened: 2 items in badge — Kestrova" in lines, "the reopen run did not show the document")
        for ext in ("svg", "dxf", "png"):
            prefix = f"export {ext}: proposed badge.{ext}, hint "
            reported = [l for l in lines if l.startswith(prefix)]
            check(len(reported) == 1 and reported[0].endswith(f'status "Exported badge.{ext}"'),
                  f"the {ext} export was not reported as done")
        check(lines and lines[-1] == "exit status 0, 0 failed checks",
              "the reopen run did not quit cleanly")

        # SVG: real size in inches, rendered by rsvg-convert at its 96 dpi.
        svg = os.path.join(exports, "badge.svg")
        if check(os.path.isfile(svg), "no SVG written"):
            root = ET.parse(svg).getroot()
            check((root.get("width"), root.get("height"), root.get("viewBox")) ==
                  ("4in", "2in", f"0 0 {WIDTH_PT} {HEIGHT_PT}"),
                  f"SVG size {root.get('width')} x {root.get('height')}, "
                  f"viewBox {root.get('viewBox')}")
            rendered = os.path.join(tmp, "rendered.png")
            done = subprocess.run(["rsvg-convert", "-o", rendered, svg],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            if check(done.returncode == 0, "rsvg-convert failed: " + done.stdout.decode()):
                check_picture("rsvg-convert", rendered, WIDTH_PT * 96 // 72,
                              HEIGHT_PT * 96 // 72)

        # DXF: read and audited by ezdxf; the rectangle on layer 0 spans
        # 4 x 2 inches from the origin, the glyphs lie inside it.
        dxf = os.path.join(exports, "badge.dxf")
        if check(os.path.isfile(dxf), "no DXF written"):
            import ezdxf
            doc = ezdxf.readfile(dxf)
            auditor = doc.audit()
            check(not auditor.has_errors, f"ezdxf audit: {[str(e) for e in auditor.errors]}")
            by_layer = {}
            for e in doc.modelspace():
                by_layer.setdefault((e.dxf.layer, e.dxftype()), []).append(e)
            print("dxf entities:", {k: len(v) for k, v in by_layer.items()})
            outlines = by_layer.get(("0", "POLYLINE"), [])
            glyphs = by_layer.get(("TEXT", "POLYLINE"), [])
            if check(len(outlines) == 1, f"{len(outlines)} outlines on layer 0"):
                pts = [v.dxf.location for v in outlines[0].vertices]
                xs, ys = [p[0] for p in pts], [p[1] for p in pts]
                box = (min(xs), min(ys), max(xs), max(ys))
                check(all(abs(a - b) < 1e-6 for a, b in zip(box, (0, 0, 4, 2))),
                      f"the rectangle spans {box}")
                check(outlines[0].is_closed, "the rectangle is not closed")
            # "H" is one contour, "i" two.
            if check(len(glyphs) >= 3, f"{len(glyphs)} glyph outlines on layer TEXT"):
                inside = all(0 < v.dxf.location[0] < 4 and 0 < v.dxf.location[1] < 2
                             for g in glyphs for v in g.vertices)
                check(inside, "glyph outlines leave the rectangle")

        # Print PNG: 300 dpi, stated in the file, covering the rectangle.
        png = os.path.join(exports, "badge.png")
        if check(os.path.isfile(png), "no print PNG written"):
            ppm = check_picture("print PNG", png, WIDTH_PT * 300 // 72, HEIGHT_PT * 300 // 72)
            check(ppm == (11811, 11811), f"print PNG density {ppm} px/m, expected 300 dpi")

    if failures:
        print(f"{len(failures)} checks failed")
        sys.exit(1)
    print("end to end: all checks passed")


if __name__ == "__main__":
    main()
