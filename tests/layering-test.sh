#!/usr/bin/env bash
# Checks that every include between subsystems points down. The order is the
# order in which src/CMakeLists.txt declares the subsystems, each linking the
# one before it; a unit may include its own subsystem and any declared
# earlier. The program's entry (src/app/main.cpp) stands above them all.
#   tests/layering-test.sh [SOURCE_ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

mapfile -t order < <(sed -n -E 's/^kestrova_subsystem\(([a-z]+).*/\1/p' "$root/src/CMakeLists.txt")
if ((${#order[@]} < 2)); then
  echo "layering: no subsystems found in $root/src/CMakeLists.txt" >&2
  exit 2
fi
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

failures=0
for subsystem in "${order[@]}"; do
  dir="$root/src/$subsystem"
  [[ -d "$dir" ]] || continue
  while IFS= read -r line; do
    file="${line%%:*}"
    [[ "$file" == "$root/src/app/main.cpp" ]] && continue
    [[ "${line#*:}" =~ \"([a-z]+)/ ]] || continue
    target="${BASH_REMATCH[1]}"
    [[ -n "${rank[$target]+set}" ]] || continue
    if ((rank[$target] > rank[$subsystem])); then
      echo "layering: ${file#"$root"/} ($subsystem) includes $target, which stands above it" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z]+/' "$dir" --include='*.h' --include='*.cpp' || true)
done

if ((failures)); then
  echo "layering: $failures include(s) point up; order: ${order[*]}" >&2
  exit 1
fi
echo "layering: every include points down (${order[*]})"
