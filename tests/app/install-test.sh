#!/usr/bin/env bash
# Installs the built program into a temporary prefix and starts the
# installed copy offscreen: the desktop files, icons and Resources must be in
# place and the program must come up from there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home"; [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null || true' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install test: $*" >&2; exit 1; }
for f in bin/kestrova lib/kestrova/kestrova lib/kestrova/Resources/fonts.json \
         lib/kestrova/Resources/VaskDisplay/catalog.json \
         share/applications/kestrova.desktop share/mime/packages/kestrova.xml; do
  [[ -e "$prefix/$f" ]] || fail "missing $f"
done
for size in 16 32 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/kestrova.png"
  [[ -s "$icon" ]] || fail "missing icon $size"
  python3 - "$icon" "$size" <<'PY' || fail "icon $size has the wrong size"
import struct, sys
data = open(sys.argv[1], 'rb').read(24)
w, h = struct.unpack('>II', data[16:24])
sys.exit(0 if data[:8] == b'\x89PNG\r\n\x1a\n' and w == h == int(sys.argv[2]) else 1)
PY
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/kestrova.desktop" || fail "desktop entry does not validate"
fi
grep -q 'glob pattern="\*.kestrova"' "$prefix/share/mime/packages/kestrova.xml" || fail "mime entry lacks the glob"

# The install updated the prefix's MIME database and icon cache: a document
# is known by its type there (xdg-mime asks GIO, which reads the database).
for tool in update-mime-database gtk-update-icon-cache xdg-mime gio; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
[[ -s "$prefix/share/icons/hicolor/icon-theme.cache" ]] || fail "the hicolor icon cache was not updated"
printf '{"version":3,"items":[]}' >"$home/Drawing.kestrova"
type=$(XDG_CURRENT_DESKTOP=GNOME XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$home/data" \
  xdg-mime query filetype "$home/Drawing.kestrova")
[[ "$type" == application/x-kestrova ]] || fail "an installed document's type is ${type:-unknown}, not application/x-kestrova"

# The installed program starts through its launcher link and stays up.
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  QT_QPA_PLATFORM=offscreen "$prefix/bin/kestrova" >"$home/out.txt" 2>&1 &
pid=$!
sleep 3
kill -0 "$pid" 2>/dev/null || { cat "$home/out.txt" >&2; fail "the installed program did not stay up"; }
echo "1 passed, 0 failed"
