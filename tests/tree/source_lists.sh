#!/usr/bin/env bash
# Every C and C++ source file of the tree is named in a source list, since
# the lists are explicit and a file that none names would be left out of the
# build without a word. A file counts as named when a CMakeLists.txt of its
# folder or of a folder above it names it by its path from there (plain or
# after ${CMAKE_CURRENT_SOURCE_DIR}/), or when a CMake file or a script (the
# scripts run from the top) names its path from the top (plain or after
# ${PROJECT_SOURCE_DIR}/).
#
#   source_lists.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# The tracked files when this is a git checkout, else every file but the
# build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files -- '*.cpp' '*.c')
  lists=$(git ls-files -- '*CMakeLists.txt' '*.cmake' '*.sh')
else
  found() { find . -path ./build -prune -o "$@" -print | sed 's|^\./||'; }
  files=$(found \( -name '*.cpp' -o -name '*.c' \))
  lists=$(found \( -name CMakeLists.txt -o -name '*.cmake' -o -name '*.sh' \))
fi

# Each list's source names as "folder<TAB>path": the folder a relative path
# starts from.
named() {
  local list dir
  for list in $lists; do
    dir=$(dirname "$list")
    case $list in
      *CMakeLists.txt) ;;
      *) dir=. ;;
    esac
    grep -oE '[][A-Za-z0-9_./${}+-]+\.(cpp|c)\b' "$list" |
      sed -e "s|^\\\${CMAKE_CURRENT_SOURCE_DIR}/|$dir	|" \
          -e 's|^\${PROJECT_SOURCE_DIR}/|.	|' -e 's|^\$PWD/|.	|' \
          -e "/	/!s|^|$dir	|" || true
  done
}

missing=$(awk -F'\t' '
  NR == FNR { named[$1 "\t" $2] = 1; next }
  {
    dir = $0; sub(/\/[^\/]*$/, "", dir); if (dir == $0) dir = "."
    rel = substr($0, length(dir) + 2); if (dir == ".") rel = $0
    while (1) {
      if ((dir "\t" rel) in named) next
      if (dir == ".") break
      base = dir; sub(/^.*\//, "", base)
      rel = base "/" rel
      up = dir; sub(/\/[^\/]*$/, "", up); if (up == dir) up = "."
      dir = up
    }
    print $0 ": named in no source list (add it to its folder'"'"'s CMakeLists.txt)"
  }' <(named) <(printf '%s\n' $files))
if [ -n "$missing" ]; then
  echo "$missing"
  exit 1
fi
echo "every one of $(wc -w <<<"$files") source files is in a source list"
