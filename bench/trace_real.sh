#!/usr/bin/env bash
# Holds the whole trace of real pictures (photos, scans, clip art, logos)
# against the potrace program's whole process on the same bitmaps.
#
# Each picture is made grey and scaled to 1200 and 2400 px on its longer
# side, as a PGM and as a PNG with the same grey values. Ours: the file read
# and decoded, rastered, traced and the SVG written, from the same PGM file
# as potrace, or from the PNG with TRACE_INPUT=png (PNG decoding alone then
# takes about as long as potrace's whole run). Potrace: the PGM read, traced at threshold 0.5 with speckles up
# to 25 px dropped and the SVG written. Both are started as processes,
# alternately, pinned to the same cores, and the medians of their wall and
# CPU times are compared picture by picture. Accuracy: the median distance, in picture pixels, of points
# along the traced curves from the line where the grey picture crosses the
# threshold (bench_tracer --score-picture).
#
# Ours from a PGM file is bench_trace_file, which runs the tracer's own
# functions in a process loading no Qt library (as potrace loads only its
# C libraries); from a PNG it is bench_tracer --trace-file, whose Qt picture
# reader needs Qt's picture support.
#
# The pictures come from two Debian packages (scikit-image's sample photos
# and the Open Clip Art collection), unpacked into the build folder without
# installing them. Installs potrace and ImageMagick when missing.
#
#   bench/trace_real.sh [runs]        runs per picture and tracer, default 7
#   TRACE_CORES=4-7 bench/trace_real.sh   the cores both tracers are pinned to (default)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KESTROVA_BUILD_DIR:-$here/build}"
runs="${1:-7}"
cores="${TRACE_CORES:-4-7}"
input="${TRACE_INPUT:-pgm}"

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
need=()
command -v potrace >/dev/null 2>&1 || need+=(potrace)
command -v convert >/dev/null 2>&1 || need+=(imagemagick)
command -v taskset >/dev/null 2>&1 || need+=(util-linux)
if ((${#need[@]})); then
  $sudo apt-get install -y -q --no-install-recommends "${need[@]}" ||
    { $sudo apt-get update -q && $sudo apt-get install -y -q --no-install-recommends "${need[@]}"; }
fi

# The picture packages, unpacked once.
store="$build_dir/trace_real"
if [[ ! -f $store/unpacked ]]; then
  mkdir -p "$store/debs" "$store/root"
  chmod 777 "$store/debs" # apt's download user writes here
  (cd "$store/debs" && { apt-get download python3-skimage openclipart-png ||
    { $sudo apt-get update -q && apt-get download python3-skimage openclipart-png; }; })
  for deb in "$store"/debs/*.deb; do dpkg-deb -x "$deb" "$store/root"; done
  rm -rf "$store/debs"
  touch "$store/unpacked"
fi
skimage="$store/root/usr/lib/python3/dist-packages/skimage/data"
clipart="$store/root/usr/share/openclipart/png"

# name and file of every picture: photos, a scan, text, logos, clip art.
pictures=(
  astronaut "$skimage/astronaut.png"
  camera "$skimage/camera.png"
  cat "$skimage/chelsea.png"
  coffee "$skimage/coffee.png"
  coins "$skimage/coins.png"
  horse "$skimage/horse.png"
  hubble "$skimage/hubble_deep_field.jpg"
  logo "$skimage/logo.png"
  moon "$skimage/moon.png"
  motorcycle "$skimage/motorcycle_left.png"
  page "$skimage/page.png"
  rocket "$skimage/rocket.jpg"
  text "$skimage/text.png"
  retina "$skimage/retina.jpg"
  dartboard "$clipart/recreation/dartboard_ruud_steltenpo_01.png"
  tangram "$clipart/shapes/tangram_erwan_01.png"
  guitar "$clipart/recreation/music/guitar_profile_philippe__01.png"
  balloons "$clipart/recreation/party/balloons_01.png"
  glove "$clipart/recreation/sports/baseball_glove_ganson.png"
  robot "$clipart/electronics/saku_robot__anton_yu_01.png"
  chess "$clipart/recreation/games/chess/tamerlane_chess_jonadab_.png"
  park "$clipart/recreation/park_nicu_buculei_01.png"
)

cmake --build "$build_dir" --parallel 3 --target bench_tracer bench_trace_file >/dev/null
bench="$build_dir/bench/bench_tracer"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for size in 1200 2400; do
  for ((i = 0; i < ${#pictures[@]}; i += 2)); do
    name="${pictures[i]}"
    src="${pictures[i + 1]}"
    convert "$src" -background white -alpha remove -alpha off -colorspace Gray \
      -resize "${size}x${size}" -depth 8 "$work/$name-$size.pgm"
    convert "$work/$name-$size.pgm" -define png:color-type=0 -depth 8 "$work/$name-$size.png"
  done
done

echo "potrace: $(potrace --version | head -n 1); threshold 0.5, speckles up to 25 px dropped"
echo "kestrova: threshold 128, paths 50, corners 50, noise 25 (read $input, raster, trace, SVG)"
echo "pinned to cores $cores; $runs runs each, alternating; medians; times in ms"
echo "error: median distance of the traced curves from the threshold line, picture px"
echo

names=()
for ((i = 0; i < ${#pictures[@]}; i += 2)); do names+=("${pictures[i]}"); done
python3 - "$bench" "$build_dir/bench/bench_trace_file" "$work" "$runs" "$cores" "$input" "${names[@]}" <<'EOF'
import os, statistics, subprocess, sys, time

bench, lean, work, runs, cores, given = (sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]),
                                        sys.argv[5], sys.argv[6])
names = sys.argv[7:]

def timed(cmd):
    """Wall and CPU (user + system) milliseconds of one process."""
    t0 = time.perf_counter()
    p = subprocess.Popen(["taskset", "-c", cores] + cmd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = (time.perf_counter() - t0) * 1000
    if status != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    return wall, (usage.ru_utime + usage.ru_stime) * 1000

def score(png, svg):
    out = subprocess.run([bench, "--score-picture", png, svg], capture_output=True, text=True,
                         check=True).stdout.split()
    return float(out[0]), int(out[2])

for size in (1200, 2400):
    print(f"{size} px  {'picture':<11}{'ours':>8}{'potrace':>9}{'ratio':>7}"
          f"{'ours cpu':>10}{'pot cpu':>9}{'cpu ratio':>10}{'err ours':>10}{'err pot':>9}"
          f"{'nodes ours':>11}{'nodes pot':>10}")
    ratios, cpu_ratios, errs, perrs = [], [], [], []
    for name in names:
        base = f"{work}/{name}-{size}"
        ours = ([lean] if given == "pgm" else [bench, "--trace-file"]) + [f"{base}.{given}",
                                                                         base + ".ours.svg"]
        theirs = ["potrace", "-b", "svg", "--flat", "-u", "100", "-k", "0.5", "-t", "25",
                  "-o", base + ".potrace.svg", base + ".pgm"]
        o, t = [], []
        for r in range(runs):
            pair = [(ours, o), (theirs, t)]
            if r % 2:
                pair.reverse()
            for cmd, into in pair:
                into.append(timed(cmd))
        ow = statistics.median(x[0] for x in o)
        oc = statistics.median(x[1] for x in o)
        tw = statistics.median(x[0] for x in t)
        tc = statistics.median(x[1] for x in t)
        e, n = score(base + ".png", base + ".ours.svg")
        pe, pn = score(base + ".png", base + ".potrace.svg")
        ratios.append((ow / tw, name))
        cpu_ratios.append((oc / tc, name))
        errs.append(e)
        perrs.append(pe)
        print(f"{'':9}{name:<11}{ow:8.1f}{tw:9.1f}{ow / tw:7.2f}{oc:10.1f}{tc:9.1f}{oc / tc:10.2f}"
              f"{e:10.3f}{pe:9.3f}{n:11d}{pn:10d}", flush=True)
    worst = max(ratios)
    worst_cpu = max(cpu_ratios)
    print(f"{size} px median ratio {statistics.median(r for r, _ in ratios):.2f} "
          f"(worst {worst[0]:.2f} {worst[1]}), CPU {statistics.median(r for r, _ in cpu_ratios):.2f} "
          f"(worst {worst_cpu[0]:.2f} {worst_cpu[1]}); median error ours "
          f"{statistics.median(errs):.3f}, potrace {statistics.median(perrs):.3f}")
    print()
EOF
