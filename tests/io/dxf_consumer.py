#!/usr/bin/env python3
"""DXF files checked by a real consumer, ezdxf, in both directions.

1. Our writer's files: the test program writes scenes into a folder with
   the true contours sampled densely; ezdxf reads each file, its audit must
   find no error, the header must say release 12 and the unit, and the
   geometry ezdxf builds from every POLYLINE (bulges as arcs) must lie
   within the curve tolerance of the true contour, both ways.
2. ezdxf's files: this script writes R12 and R2000 files with lines, arcs,
   circles, polylines with bulges, lightweight polylines, ellipses, splines
   and a block insert, and one as CAD programs write them (a code page,
   mirrored entities, splines by fit points), with the shapes ezdxf itself
   makes of them; the test program reads them with our reader and compares.

Usage: dxf_consumer.py <test_io program>
"""

import json
import math
import os
import subprocess
import sys
import tempfile

import ezdxf
import ezdxf.path

POINTS_PER_UNIT = {1: 72.0, 4: 72.0 / 25.4, 5: 720.0 / 25.4, 6: 72000.0 / 25.4}
DEFAULT_SCALE = {"mm": 72.0 / 25.4, "in": 72.0, "pt": 1.0}


def run_test(program, env_name, folder, test):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env[env_name] = folder
    done = subprocess.run([program, "--gtest_filter=" + test], env=env,
                          capture_output=True, text=True)
    if done.returncode != 0 or "[  PASSED  ] 1 test" not in done.stdout:
        print(done.stdout[-4000:], done.stderr[-2000:])
        raise SystemExit(f"FAIL: {test}")


class SegmentGrid:
    """Distance from points to a polyline, looking only at nearby chords."""

    def __init__(self, points, closed, cell):
        self.cell = cell
        self.cells = {}
        n = len(points)
        count = n if closed else n - 1
        self.segments = []
        for k in range(max(count, 0)):
            a, b = points[k], points[(k + 1) % n]
            self.segments.append((a, b))
            x0, x1 = sorted((a[0], b[0]))
            y0, y1 = sorted((a[1], b[1]))
            for cx in range(int(math.floor(x0 / cell)), int(math.floor(x1 / cell)) + 1):
                for cy in range(int(math.floor(y0 / cell)), int(math.floor(y1 / cell)) + 1):
                    self.cells.setdefault((cx, cy), []).append(len(self.segments) - 1)
        if n == 1:
            self.segments.append((points[0], points[0]))
            self.cells.setdefault((int(math.floor(points[0][0] / cell)),
                                   int(math.floor(points[0][1] / cell))), []).append(0)

    @staticmethod
    def to_segment(p, a, b):
        dx, dy = b[0] - a[0], b[1] - a[1]
        len2 = dx * dx + dy * dy
        t = 0.0 if len2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2))
        return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)

    def distance(self, p):
        cx, cy = int(math.floor(p[0] / self.cell)), int(math.floor(p[1] / self.cell))
        best = math.inf
        for ring in range(0, 4):
            for ix in range(cx - ring, cx + ring + 1):
                for iy in range(cy - ring, cy + ring + 1):
                    if max(abs(ix - cx), abs(iy - cy)) != ring:
                        continue
                    for s in self.cells.get((ix, iy), ()):
                        best = min(best, self.to_segment(p, *self.segments[s]))
            if best <= ring * self.cell:
                return best
        return min(self.to_segment(p, a, b) for a, b in self.segments)


def hausdorff(a, a_closed, b, b_closed, cell):
    ga, gb = SegmentGrid(a, a_closed, cell), SegmentGrid(b, b_closed, cell)
    return max(max(gb.distance(p) for p in a), max(ga.distance(p) for p in b))


def flattened(entity, distance):
    return [(v.x, v.y) for v in ezdxf.path.make_path(entity).flattening(distance)]


def check_our_files(program):
    with tempfile.TemporaryDirectory() as folder:
        run_test(program, "KESTROVA_DXF_AUDIT_DIR", folder,
                 "DXFRoundTrip.ConsumerWritesFilesForAudit")
        with open(os.path.join(folder, "expected.json")) as f:
            expected = json.load(f)
        for scene, want in sorted(expected.items()):
            path = os.path.join(folder, scene + ".dxf")
            doc = ezdxf.readfile(path)
            auditor = doc.audit()
            if auditor.has_errors:
                raise SystemExit(f"FAIL: {scene}: audit errors {[str(e) for e in auditor.errors]}")
            if doc.dxfversion != "AC1009":
                raise SystemExit(f"FAIL: {scene}: version {doc.dxfversion}")
            if doc.header.get("$INSUNITS") != want["insunits"]:
                raise SystemExit(f"FAIL: {scene}: $INSUNITS {doc.header.get('$INSUNITS')}")
            entities = list(doc.modelspace())
            contours = want["contours"]
            if len(entities) != len(contours) or any(e.dxftype() != "POLYLINE" for e in entities):
                raise SystemExit(f"FAIL: {scene}: {len(entities)} entities for {len(contours)} contours")
            # The arcs are accepted on samples of each curve piece, so a
            # little slack over the 0.03 point tolerance, plus the six
            # decimals of the file.
            limit = want["tolerance"] * 1.2 + 2e-6
            worst = 0.0
            for entity, contour in zip(entities, contours):
                if entity.dxf.layer != contour["layer"] or entity.is_closed != contour["closed"]:
                    raise SystemExit(f"FAIL: {scene}: layer or closed flag differs")
                got = flattened(entity, want["tolerance"] / 20)
                truth = [tuple(p) for p in contour["points"]]
                worst = max(worst, hausdorff(got, contour["closed"], truth, contour["closed"],
                                             want["tolerance"] * 20))
            if worst > limit:
                raise SystemExit(f"FAIL: {scene}: geometry off by {worst} (limit {limit})")
            print(f"ok: {scene}: audit clean ({len(auditor.fixes)} fixes), {len(entities)} "
                  f"polylines, worst distance {worst / want['tolerance'] * 0.03:.4f} pt")


def shape_of(entity, scale, what, closed):
    if entity.dxftype() == "SPLINE":
        # ezdxf's path of a rational spline is itself an approximation;
        # its B-spline evaluates the curve exactly.
        points = [(v.x, v.y) for v in entity.construction_tool().approximate(2000)]
    else:
        points = flattened(entity, 0.0005 / scale)
    points = [(x * scale, -y * scale) for x, y in points]
    return {"what": what, "closed": closed, "points": points}


def write_r12(folder):
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    scale = DEFAULT_SCALE["in"]  # R12 has no unit in its header: the default applies
    shapes = []
    # Four loose lines round a square: one closed contour.
    corners = [(0, 0), (2, 0), (2, 2), (0, 2)]
    for k in range(4):
        msp.add_line(corners[k], corners[(k + 1) % 4])
    shapes.append({"what": "square of lines", "closed": True,
                   "points": [(x * scale, -y * scale) for x, y in corners]})
    arc = msp.add_arc((5, 1), 1, 30, 250)
    shapes.append(shape_of(arc, scale, "arc", False))
    circle = msp.add_circle((8, 1), 0.75)
    shapes.append(shape_of(circle, scale, "circle", True))
    poly = msp.add_polyline2d([(0, 4, 0.5), (2, 4, 0), (2, 6, -1.5), (0, 6, 0)],
                              format="xyb", close=True)
    shapes.append(shape_of(poly, scale, "closed polyline with bulges", True))
    open_poly = msp.add_polyline2d([(4, 4, 0), (6, 4, 1), (8, 4, 0)], format="xyb")
    shapes.append(shape_of(open_poly, scale, "open polyline with bulges", False))
    # A block of a circle, inserted: blocks are not read.
    block = doc.blocks.new(name="RING")
    block.add_circle((0, 0), 0.5)
    msp.add_blockref("RING", (12, 12))
    msp.add_text("not read", dxfattribs={"insert": (20, 20), "height": 0.5})
    path = os.path.join(folder, "r12.dxf")
    doc.saveas(path)
    return "r12.dxf", {"defaultUnit": "in", "tolerance": 0.1, "shapes": shapes}


def write_r2000(folder):
    doc = ezdxf.new("R2000")
    doc.units = 4
    doc.header["$INSUNITS"] = 4
    msp = doc.modelspace()
    scale = POINTS_PER_UNIT[4]
    shapes = []
    lw = msp.add_lwpolyline([(0, 0, 0), (40, 0, 0.4), (40, 30, 0), (0, 30, -0.7)],
                            format="xyb", close=True)
    shapes.append(shape_of(lw, scale, "closed lightweight polyline", True))
    lw_open = msp.add_lwpolyline([(60, 0, 2.5), (80, 0, 0), (80, 20, 0)], format="xyb")
    shapes.append(shape_of(lw_open, scale, "open lightweight polyline, bulge over 1", False))
    spline = msp.add_open_spline([(0, 60), (20, 90), (40, 50), (60, 80), (80, 60)], degree=3)
    shapes.append(shape_of(spline, scale, "open spline", False))
    rational = msp.add_rational_spline([(0, 120), (20, 150), (40, 110), (60, 140)],
                                       weights=[1, 4, 0.5, 1], degree=3)
    shapes.append(shape_of(rational, scale, "rational spline", False))
    quadratic = msp.add_open_spline([(100, 100), (120, 140), (140, 100)], degree=2)
    shapes.append(shape_of(quadratic, scale, "quadratic spline", False))
    ellipse = msp.add_ellipse((120, 20), major_axis=(30, 10), ratio=0.4)
    shapes.append(shape_of(ellipse, scale, "full ellipse", True))
    part = msp.add_ellipse((120, 60), major_axis=(0, 20), ratio=0.5, start_param=0.3,
                           end_param=4.0)
    shapes.append(shape_of(part, scale, "elliptical arc", False))
    circle = msp.add_circle((200, 20), 15)
    shapes.append(shape_of(circle, scale, "circle", True))
    arc = msp.add_arc((200, 80), 20, 300, 60)
    shapes.append(shape_of(arc, scale, "arc across 0 degrees", False))
    # Entities that draw nothing, one of them 3 km away: ezdxf's path of
    # each is empty or a single spot, so nothing may be read of them.
    for entity in (msp.add_arc((3000000, 0), 0, 10, 200), msp.add_arc((40, 40), 5, 30, 30),
                   msp.add_line((-2000, 4), (-2000, 4)), msp.add_circle((0, -1000000), 0)):
        if len(set(flattened(entity, 0.01))) > 1:
            raise SystemExit(f"FAIL: ezdxf draws the {entity.dxftype()} expected to draw nothing")
    block = doc.blocks.new(name="MARK")
    block.add_line((0, 0), (5, 5))
    msp.add_blockref("MARK", (300, 300))
    msp.add_mtext("not read", dxfattribs={"insert": (300, 320)})
    msp.add_point((320, 320))
    path = os.path.join(folder, "r2000.dxf")
    doc.saveas(path)
    # What the file says about its unit, as the consumer reads it back.
    if ezdxf.readfile(path).header.get("$INSUNITS") != 4:
        raise SystemExit("FAIL: ezdxf did not keep $INSUNITS")
    return "r2000.dxf", {"defaultUnit": "in", "tolerance": 0.1, "shapes": shapes}


def write_cad_r2000(folder):
    """What CAD programs write beyond ezdxf's defaults: a code page with
    letters outside ASCII, mirrored entities (extrusion (0, 0, -1)),
    ellipses among them, and splines given only by their fit points."""
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 4
    doc.header["$DWGCODEPAGE"] = "ANSI_1252"
    doc.layers.add("Maße Ø 20°")
    msp = doc.modelspace()
    scale = POINTS_PER_UNIT[4]
    shapes = []
    mirrored = {"extrusion": (0, 0, -1), "layer": "Maße Ø 20°"}
    circle = msp.add_circle((30, 5), 10, dxfattribs=mirrored)
    shapes.append(shape_of(circle, scale, "mirrored circle", True))
    arc = msp.add_arc((60, 10), 15, 20, 140, dxfattribs=mirrored)
    shapes.append(shape_of(arc, scale, "mirrored arc", False))
    lw = msp.add_lwpolyline([(100, 0, 0.5), (140, 0, 0), (140, 30, -0.3)], format="xyb",
                            dxfattribs=mirrored)
    shapes.append(shape_of(lw, scale, "mirrored lightweight polyline", False))
    heavy = msp.add_polyline2d([(160, 0, 0), (200, 0, 1), (200, 30, 0), (160, 30, 0)],
                               format="xyb", close=True, dxfattribs=mirrored)
    shapes.append(shape_of(heavy, scale, "mirrored closed polyline", True))
    # Ellipses keep their centre and major axis in world coordinates; the
    # mirrored plane turns only the minor axis.
    flipped = msp.add_ellipse((10, 30), major_axis=(20, 5), ratio=0.5, start_param=0.3,
                              end_param=1.9, dxfattribs=mirrored)
    shapes.append(shape_of(flipped, scale, "mirrored elliptical arc", False))
    whole = msp.add_ellipse((250, 40), major_axis=(-12, 9), ratio=0.3, dxfattribs=mirrored)
    shapes.append(shape_of(whole, scale, "mirrored full ellipse", True))
    three = msp.add_spline([(0, 100), (30, 130), (60, 100)])
    shapes.append(shape_of(three, scale, "spline through three fit points", False))
    wave = msp.add_spline([(0, 150), (15, 170), (40, 160), (55, 190), (90, 150), (100, 175)])
    shapes.append(shape_of(wave, scale, "spline through six fit points", False))
    tangents = msp.add_spline([(120, 100), (150, 140), (170, 110), (200, 130)])
    tangents.dxf.start_tangent = (0, 1, 0)
    tangents.dxf.end_tangent = (1, -1, 0)
    shapes.append(shape_of(tangents, scale, "spline through fit points with end tangents",
                           False))
    path = os.path.join(folder, "cad-r2000.dxf")
    doc.saveas(path)
    with open(path, "rb") as f:
        if "Maße".encode("cp1252") not in f.read():
            raise SystemExit("FAIL: ezdxf did not write the layer name in code page 1252")
    return "cad-r2000.dxf", {"defaultUnit": "mm", "tolerance": 0.06, "shapes": shapes}


def check_their_files(program):
    with tempfile.TemporaryDirectory() as folder:
        manifest = dict([write_r12(folder), write_r2000(folder), write_cad_r2000(folder)])
        with open(os.path.join(folder, "expected.json"), "w") as f:
            json.dump(manifest, f)
        run_test(program, "KESTROVA_DXF_EZDXF_DIR", folder,
                 "DXFRoundTrip.ConsumerReadsFilesWrittenByEzdxf")
        count = sum(len(m["shapes"]) for m in manifest.values())
        print(f"ok: {len(manifest)} ezdxf files ({count} shapes) read into the expected shapes")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    print(f"ezdxf {ezdxf.__version__}")
    check_our_files(sys.argv[1])
    check_their_files(sys.argv[1])


if __name__ == "__main__":
    main()
