#!/usr/bin/env bash
# Installs what is missing, configures and builds Kestrova.
#   scripts/setup.sh run    build, then start the application
#   scripts/setup.sh test   build, then run every test
#   scripts/setup.sh build  build only
#   scripts/setup.sh asan   build with AddressSanitizer and UndefinedBehavior-
#                           Sanitizer in build-asan/, then run every test
#   scripts/setup.sh fuzz [target [seconds]]
#                           build the fuzz targets with clang in build-fuzz/;
#                           with a target name, run it (60 s by default)
# KESTROVA_JOBS sets the number of parallel jobs (default: every core).
# Safe to run again: a ready machine skips the package step and rebuilds
# only what changed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-build}"
build_dir="${KESTROVA_BUILD_DIR:-$here/build}"
jobs="${KESTROVA_JOBS:-$(nproc)}"

packages=(
  build-essential cmake ninja-build ccache pkg-config git ca-certificates
  qt6-base-dev libharfbuzz-dev libfreetype-dev libpolyclipping-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  fonts-roboto-unhinted fonts-dejavu-core fonts-liberation2
  libssl-dev desktop-file-utils
  # The install updates the MIME database and icon cache; its test asks
  # xdg-mime (through GIO) for a document's type
  shared-mime-info gtk-update-icon-cache xdg-utils libglib2.0-bin
  adwaita-icon-theme librsvg2-bin
  # DXF consumer checks; TIFF, WebP and other picture formats for import
  python3-ezdxf qt6-image-formats-plugins
  libfribidi-dev
  # The bold italic serif the snapshot mode's trace picture is drawn with
  fonts-dejavu-extra
)

# Only the fuzz mode needs clang and its libFuzzer runtime.
fuzz_packages=(clang libclang-rt-14-dev)
if [[ "$mode" == fuzz ]]; then packages+=("${fuzz_packages[@]}"); fi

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

case "$mode" in
  asan)
    # The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer;
    # any report fails the test that caused it.
    asan_dir="${KESTROVA_ASAN_BUILD_DIR:-$here/build-asan}"
    sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
    if [[ ! -f "$asan_dir/build.ninja" ]]; then
      cmake -S "$here" -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTROVA_BUILD_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="$sanitize" \
        -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
        -DCMAKE_SHARED_LINKER_FLAGS="$sanitize"
    fi
    cmake --build "$asan_dir" --parallel "$jobs"
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/scripts/lsan-suppressions.txt:print_suppressions=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    cd "$asan_dir"
    exec ctest --output-on-failure --parallel "$jobs" --timeout 1200
    ;;
  fuzz)
    exec "$here/fuzz/build.sh" "${@:2}"
    ;;
esac

if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --parallel "$jobs"

case "$mode" in
  run)
    exec "$build_dir/kestrova" "${@:2}"
    ;;
  test)
    export QT_QPA_PLATFORM=offscreen
    cd "$build_dir"
    ctest --output-on-failure --parallel "$jobs" --timeout 600
    ;;
  build) ;;
  *)
    echo "usage: scripts/setup.sh [run|test|build|asan|fuzz [target [seconds]]]" >&2
    exit 2
    ;;
esac
