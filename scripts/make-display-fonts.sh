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

# family | weight | Debian package | font file inside the package | licence of the font
# (every licence allows redistribution; the package's copyright file, kept in
# licenses/, has its full text). One style per family: the regular, or the
# only one the package has. In alphabetical order, the order of the picker.
families=(
  "Apropal|700|fonts-apropal|usr/share/fonts/opentype/apropal/Apropal-Bold.otf|SIL Open Font License 1.1"
  "Bajaderka|400|fonts-bajaderka|usr/share/fonts/opentype/bajaderka/Bajaderka-Regular.otf|SIL Open Font License 1.1"
  "Bebas Neue|400|fonts-bebas-neue|usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf|SIL Open Font License 1.1"
  "Because We Connect|400|fonts-bwht|usr/share/fonts/opentype/bwht/BecauseWeConnect-Regular.otf|SIL Open Font License 1.1"
  "Berenika|400|fonts-klaudia-berenika|usr/share/fonts/truetype/klaudia-berenika/Berenika.ttf|SIL Open Font License 1.1"
  "Blankenburg|400|fonts-blankenburg|usr/share/fonts/truetype/blankenburg/Blankenburg_UNZ1A.ttf|SIL Open Font License 1.1"
  "Breip|500|fonts-breip|usr/share/fonts/truetype/breip/Breip.ttf|SIL Open Font License 1.0"
  "Cabin Sketch|400|fonts-cabinsketch|usr/share/fonts/truetype/cabinsketch/CabinSketch-Regular.ttf|SIL Open Font License 1.1"
  "Cherry Bomb|400|fonts-cherrybomb|usr/share/fonts/opentype/cherrybomb/CherryBomb-Regular.otf|SIL Open Font License 1.1"
  "Chumbly|400|fonts-aenigma|usr/share/fonts/truetype/aenigma/chumbly.ttf|Brian Kent's free font licence (redistribution and modification allowed)"
  "Comfortaa|400|fonts-comfortaa|usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf|SIL Open Font License 1.1"
  "Dancing Script|400|fonts-dancingscript|usr/share/fonts/opentype/dancingscript/DancingScript-Regular.otf|SIL Open Font License 1.1"
  "Delphine|400|fonts-sjfonts|usr/share/fonts/truetype/sjfonts/Delphine.ttf|GNU General Public License 2 with font exception"
  "Ecolier Court|400|fonts-ecolier-court|usr/share/fonts/truetype/ecolier-court/Ecolier-court.ttf|SIL Open Font License 1.1"
  "F500|400|fonts-f500|usr/share/fonts/truetype/f500/f500.ttf|Artistic License"
  "Femke Klaver|400|fonts-femkeklaver|usr/share/fonts/truetype/femkeklaver/femkeklaver.ttf|Creative Commons Attribution-ShareAlike 3.0"
  "Ferrite Core DX|400|fonts-ferrite-core|usr/share/fonts/opentype/ferrite-core/FerriteCoreDX-Regular.otf|SIL Open Font License 1.1"
  "Gamaliel|500|fonts-gamaliel|usr/share/fonts/truetype/gamaliel/Gamaliel.ttf|SIL Open Font License 1.1"
  "Havana|400|fonts-havana|usr/share/fonts/opentype/havana/Havana-Regular.otf|SIL Open Font License 1.1"
  "Hillock|400|fonts-aenigma|usr/share/fonts/truetype/aenigma/hillock.ttf|Brian Kent's free font licence (redistribution and modification allowed)"
  "Humor Sans|400|fonts-humor-sans|usr/share/fonts/truetype/humor-sans/Humor-Sans.ttf|SIL Open Font License 1.1"
  "Joscelyn|400|fonts-joscelyn|usr/share/fonts/opentype/joscelyn/Joscelyn-Regular.otf|SIL Open Font License 1.1"
  "Kaushan Script|400|fonts-kaushanscript|usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf|SIL Open Font License 1.1"
  "Klaudia|400|fonts-klaudia-berenika|usr/share/fonts/truetype/klaudia-berenika/Klaudia.ttf|SIL Open Font License 1.1"
  "Kristi|400|fonts-kristi|usr/share/fonts/truetype/kristi/Kristi.ttf|SIL Open Font License 1.1"
  "Le Murmure|600|fonts-le-murmure|usr/share/fonts/opentype/le-murmure/le-murmure.otf|SIL Open Font License 1.1"
  "Leckerli One|400|fonts-leckerli-one|usr/share/fonts/truetype/leckerli-one/LeckerliOne-Regular.ttf|SIL Open Font License 1.1"
  "Lobster|400|fonts-lobster|usr/share/fonts/opentype/lobster/lobster.otf|SIL Open Font License 1.1"
  "Lobster Two|400|fonts-lobstertwo|usr/share/fonts/opentype/lobstertwo/LobsterTwo-Regular.otf|SIL Open Font License 1.1"
  "National Park|400|fonts-national-park|usr/share/fonts/opentype/national-park/NationalPark-Regular.otf|SIL Open Font License 1.1"
  "Plasma Drip|400|fonts-aenigma|usr/share/fonts/truetype/aenigma/plasdrip.ttf|Brian Kent's free font licence (redistribution and modification allowed)"
  "Rotund|400|fonts-aenigma|usr/share/fonts/truetype/aenigma/rotund.ttf|Brian Kent's free font licence (redistribution and modification allowed)"
  "Rufscript|400|fonts-rufscript|usr/share/fonts/truetype/rufscript/Rufscript010.ttf|GNU General Public License 3 with font exception"
  "Steve Hand|400|fonts-sjfonts|usr/share/fonts/truetype/sjfonts/SteveHand.ttf|GNU General Public License 2 with font exception"
  "Tomson Talks|400|fonts-tomsontalks|usr/share/fonts/truetype/tomsontalks/TomsonTalks.ttf|SIL Open Font License 1.1"
  "Wobbly|400|fonts-aenigma|usr/share/fonts/truetype/aenigma/wobbly.ttf|Brian Kent's free font licence (redistribution and modification allowed)"
  "Yanone Kaffeesatz|400|fonts-yanone-kaffeesatz|usr/share/fonts/opentype/yanone-kaffeesatz/YanoneKaffeesatz-Regular.otf|SIL Open Font License 1.1"
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debs" "$work/unpacked" "$work/source/fonts" "$work/licenses"

# Several families may come from one package: fetch each package once.
declare -A seen=()
packages=()
for f in "${families[@]}"; do
  IFS='|' read -r _ _ package _ _ <<<"$f"
  if [[ -z "${seen[$package]:-}" ]]; then
    seen[$package]=1
    packages+=("$package")
  fi
done
# apt's download user may not enter the temporary folder; the download
# then runs as the caller, which apt reports with a harmless warning.
(cd "$work/debs" && apt-get download -q "${packages[@]}" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)

entries=()
for f in "${families[@]}"; do
  IFS='|' read -r name weight package path licence <<<"$f"
  deb=("$work/debs/${package}_"*.deb)
  if [[ ! -f "${deb[0]}" ]]; then
    echo "make-display-fonts: could not download $package (run apt-get update?)" >&2
    exit 1
  fi
  [[ -d "$work/unpacked/$package" ]] || dpkg-deb -x "${deb[0]}" "$work/unpacked/$package"
  if [[ ! -f "$work/unpacked/$package/$path" ]]; then
    echo "make-display-fonts: $package has no $path" >&2
    exit 1
  fi
  version="$(dpkg-deb -f "${deb[0]}" Version)"
  file="$(basename "$path")"
  cp "$work/unpacked/$package/$path" "$work/source/fonts/$file"
  cp "$work/unpacked/$package/usr/share/doc/$package/copyright" "$work/licenses/$package.copyright"
  entries+=("    {\"name\": \"$name\", \"file\": \"$file\", \"weight\": $weight, \"source\": \"Debian package $package $version, $licence\"}")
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
