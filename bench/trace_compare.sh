#!/usr/bin/env bash
# Holds the bitmap tracer against the potrace program on the same pictures:
# the tracer test pictures and a 2400 × 2400 sticker sheet, all with known
# true outlines. Prints, for both, the time per picture, the largest distance
# of the traced curves from the true outlines (in picture pixels) and the
# node count. Installs potrace when it is missing.
#
#   bench/trace_compare.sh [runs]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KESTROVA_BUILD_DIR:-$here/build}"
runs="${1:-5}"

if ! command -v potrace >/dev/null 2>&1; then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -q --no-install-recommends potrace ||
    { $sudo apt-get update -q && $sudo apt-get install -y -q --no-install-recommends potrace; }
fi

cmake --build "$build_dir" --parallel 4 --target bench_tracer >/dev/null
bench="$build_dir/bench/bench_tracer"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --write-fixtures "$work"

echo "potrace: $(potrace --version | head -n 1); threshold 0.5, speckles up to 25 px dropped"
echo "kestrova: threshold 128, paths 50, corners 50, noise 25 (raster, trace, scale back)"
echo
"$bench" --header
"$bench" --quality | tail -n +2
for name in circle frame lines sheet; do
  best=""
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    potrace -b svg --flat -u 100 -k 0.5 -t 25 -o "$work/$name.svg" "$work/$name.pgm"
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000 ))
    if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
  done
  "$bench" --score-svg "$name" "$work/$name.svg" "$(awk -v us="$best" 'BEGIN{printf "%.1f", us/1000}')"
done
