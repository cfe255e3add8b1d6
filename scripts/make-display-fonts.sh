#!/usr/bin/env bash
# Rebuilds Resources/VaskDisplay, the display fonts that ship with Kestrova,
# from Debian font packages, using the program's own display-font mode:
#   scripts/make-display-fonts.sh [path/to/kestrova]
# The packages are fetched with `apt-get download` (not installed) into a
# temporary source folder with its catalog.json; the program rewrites each
# font and names a family that clashes with a web family "<name> Display".
# The web families come from the shipped Resources/fonts.json: the font
# store's user cache is kept out of the build so the result is reproducible.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-${KESTROVA_BUILD_DIR:-$here/build}/kestrova}"
if [[ ! -x "$bin" ]]; then
  echo "make-display-fonts: no program at $bin; run scripts/setup.sh build first" >&2
  exit 1
fi
if [[ ! -f "$here/Resources/fonts.json" ]]; then
  echo "make-display-fonts: Resources/fonts.json is missing; without the web catalogue" \
       "no clashing name would be renamed" >&2
  exit 1
fi

# family | weight | Debian package | font file inside the package
families=(
  "Lobster|400|fonts-lobster|usr/share/fonts/opentype/lobster/lobster.otf"
  "Leckerli One|400|fonts-leckerli-one|usr/share/fonts/truetype/leckerli-one/LeckerliOne-Regular.ttf"
  "Humor Sans|400|fonts-humor-sans|usr/share/fonts/truetype/humor-sans/Humor-Sans.ttf"
  "Havana|400|fonts-havana|usr/share/fonts/opentype/havana/Havana-Regular.otf"
  "Apropal|700|fonts-apropal|usr/share/fonts/opentype/apropal/Apropal-Bold.otf"
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debs" "$work/unpacked" "$work/source/fonts" "$work/licenses"

packages=()
for f in "${families[@]}"; do
  IFS='|' read -r _ _ package _ <<<"$f"
  packages+=("$package")
done
# apt's download user may not enter the temporary folder; the download
# then runs as the caller, which apt reports with a harmless warning.
(cd "$work/debs" && apt-get download -q "${packages[@]}" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)

entries=()
for f in "${families[@]}"; do
  IFS='|' read -r name weight package path <<<"$f"
  deb=("$work/debs/${package}_"*.deb)
  if [[ ! -f "${deb[0]}" ]]; then
    echo "make-display-fonts: could not download $package (run apt-get update?)" >&2
    exit 1
  fi
  dpkg-deb -x "${deb[0]}" "$work/unpacked/$package"
  version="$(dpkg-deb -f "${deb[0]}" Version)"
  file="$(basename "$path")"
  cp "$work/unpacked/$package/$path" "$work/source/fonts/$file"
  cp "$work/unpacked/$package/usr/share/doc/$package/copyright" "$work/licenses/$package.copyright"
  entries+=("    {\"name\": \"$name\", \"file\": \"$file\", \"weight\": $weight, \"source\": \"Debian package $package $version, SIL Open Font License 1.1\"}")
done

{
  echo '{'
  echo '  "families": ['
  for i in "${!entries[@]}"; do
    if ((i + 1 < ${#entries[@]})); then echo "${entries[$i]},"; else echo "${entries[$i]}"; fi
  done
  echo '  ]'
  echo '}'
} >"$work/source/catalog.json"

XDG_DATA_HOME="$work/xdg/data" XDG_CACHE_HOME="$work/xdg/cache" XDG_CONFIG_HOME="$work/xdg/config" \
  QT_QPA_PLATFORM=offscreen "$bin" --make-display-fonts "$work/source" "$work/VaskDisplay"

cp -r "$work/licenses" "$work/VaskDisplay/licenses"
rm -rf "$here/Resources/VaskDisplay"
mkdir -p "$here/Resources"
cp -r "$work/VaskDisplay" "$here/Resources/VaskDisplay"
echo "make-display-fonts: wrote $here/Resources/VaskDisplay"
