#!/usr/bin/env bash
# Fills Resources/WebFonts, the web-font files that ship with Kestrova so
# that the default family "Roboto" works without the network, from the
# installed Debian package fonts-roboto-unhinted (scripts/setup.sh installs
# it):
#   scripts/copy-web-fonts.sh
# The files are copied unchanged, each under the name the font cache gives a
# downloaded face (<family>/<variant>.ttf); the package's copyright file is
# kept beside them. Roboto's catalogue weights 200, 600 and 800 have no face
# in the package and are still downloaded when used.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source_dir=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
if [[ ! -d "$source_dir" ]]; then
  echo "copy-web-fonts: $source_dir is missing; install fonts-roboto-unhinted" >&2
  exit 1
fi

# variant | file in the package
faces=(
  "100|Roboto-Thin.ttf" "100i|Roboto-ThinItalic.ttf"
  "300|Roboto-Light.ttf" "300i|Roboto-LightItalic.ttf"
  "400|Roboto-Regular.ttf" "400i|Roboto-Italic.ttf"
  "500|Roboto-Medium.ttf" "500i|Roboto-MediumItalic.ttf"
  "700|Roboto-Bold.ttf" "700i|Roboto-BoldItalic.ttf"
  "900|Roboto-Black.ttf" "900i|Roboto-BlackItalic.ttf"
)

target="$here/Resources/WebFonts"
rm -rf "$target"
mkdir -p "$target/Roboto" "$target/licenses"
for face in "${faces[@]}"; do
  IFS='|' read -r variant file <<< "$face"
  cp "$source_dir/$file" "$target/Roboto/$variant.ttf"
done
cp /usr/share/doc/fonts-roboto-unhinted/copyright "$target/licenses/fonts-roboto-unhinted.copyright"
cp /usr/share/common-licenses/Apache-2.0 "$target/licenses/Apache-2.0.txt"
echo "copy-web-fonts: wrote $target"
