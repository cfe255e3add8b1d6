#!/usr/bin/env bash
# Installs what is missing, configures and builds Kestrova.
#   scripts/setup.sh run    build, then start the application
#   scripts/setup.sh test   build, then run every test
#   scripts/setup.sh build  build only
# Safe to run again: a ready machine skips the package step and rebuilds
# only what changed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-build}"
build_dir="${KESTROVA_BUILD_DIR:-$here/build}"

packages=(
  build-essential cmake ninja-build ccache pkg-config git ca-certificates
  qt6-base-dev libharfbuzz-dev libfreetype-dev libpolyclipping-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  fonts-roboto-unhinted fonts-dejavu-core fonts-liberation2
  libfribidi-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --parallel "$(nproc)"

case "$mode" in
  run)
    exec "$build_dir/kestrova" "${@:2}"
    ;;
  test)
    export QT_QPA_PLATFORM=offscreen
    cd "$build_dir"
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600
    ;;
  build) ;;
  *)
    echo "usage: scripts/setup.sh [run|test|build]" >&2
    exit 2
    ;;
esac
