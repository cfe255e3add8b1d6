#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and writes their seeds;
# with a target name, runs it:
#   fuzz/build.sh                          build only
#   fuzz/build.sh <target> [seconds]       build, then fuzz <target> (60 s)
# Targets: document path_data evaluator font_face display_fonts picture
# catalog svg_import dxf_import clipboard. The run's corpus grows in build-fuzz/corpus/<target>; inputs
# that crash or break a property land in build-fuzz/findings/<target>, to be
# added to tests/fixtures/fuzz/<target>, which the replay tests read.
# KESTROVA_JOBS limits build jobs; KESTROVA_FUZZ_ARGS adds libFuzzer options
# (e.g. "-jobs=2 -workers=2").
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz_dir="${KESTROVA_FUZZ_BUILD_DIR:-$here/build-fuzz}"
jobs="${KESTROVA_JOBS:-$(nproc)}"

if [[ ! -f "$fuzz_dir/build.ninja" ]]; then
  CXX=clang++ cmake -S "$here/fuzz" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$fuzz_dir" --parallel "$jobs"
QT_QPA_PLATFORM=offscreen "$fuzz_dir/make_seeds" "$here" "$fuzz_dir/seeds"

if (($# == 0)); then exit 0; fi
target="$1"
seconds="${2:-60}"
program="$fuzz_dir/fuzz_$target"
if [[ ! -x "$program" ]]; then
  echo "fuzz: no target $target" >&2
  exit 2
fi
corpus="$fuzz_dir/corpus/$target"
findings="$fuzz_dir/findings/$target"
mkdir -p "$corpus" "$findings"
dirs=("$corpus" "$fuzz_dir/seeds/$target")
if [[ -d "$here/tests/fixtures/fuzz/$target" ]]; then dirs+=("$here/tests/fixtures/fuzz/$target"); fi
export QT_QPA_PLATFORM=offscreen
# shellcheck disable=SC2086
exec "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
  -artifact_prefix="$findings/" -print_final_stats=1 ${KESTROVA_FUZZ_ARGS:-} "${dirs[@]}"
