#!/usr/bin/env bash
# Includes point one way, down the layers: each folder's C and C++ files
# include (with quotes, from the top of the tree) only the folders its row
# below allows; a folder of the tree missing from the table is an error too,
# so that a new one gets its place. The table is the README's layout.
#
#   include_layers.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# folder (a file's longest matching prefix)   what it may include besides
#                                             itself
core0="framework"
core1="$core0 decoder color"
core="$core1 plugin"
table="
framework
decoder        $core0
color          $core0
plugin         $core1
formats        $core
encoder        $core formats
tools/common   $core formats encoder
tools          $core formats encoder tools/common
gst            $core formats encoder tools/common
web            $core formats encoder tools/common
bench          $core formats encoder tools/common tests/support
fuzz           $core formats encoder tools/common tests/robustness
examples
tests          *
"
# Headers that fewer folders may include than their folder's place allows:
# header   the folders that may include it
narrow="
color/DecompressContextRecord.h   color plugin
"
# The decompress context's record belongs to the two layers that fill and
# read it (the plug-in layer's context functions, the colour layer's
# outputs); everything else, tests and benchmarks included, goes through
# their functions: DecompressGetPicture for the current picture, the colour
# layer's ColorContext.h for a context on a picture laid out by hand and for
# what a context's outputs read, DecompressDecoder for a test that looks
# into the decoder.
# examples/ are hosts built against an installed Quorvane: they include its
# installed headers (<quorvane/...>), nothing of the tree.
# tools/common holds what the programs share (files and streams, options).
# The benchmarks build their inputs with the tests' bit writer and models,
# and the plug-in fuzzers drive it through the robustness tests' host.

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files -- '*.cpp' '*.h' '*.c')
else
  files=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print |
    sed 's|^\./||')
fi

# Every quoted include as "file<TAB>line<TAB>included path".
includes() {
  local f
  for f in $files; do
    awk -v f="$f" 'match($0, /^[ \t]*#[ \t]*include[ \t]*"[^"]*"/) {
      s = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", s); sub(/"$/, "", s)
      print f "\t" FNR "\t" s }' "$f"
  done
}

includes | awk -F'\t' -v table="$table" -v narrow="$narrow" '
  # The folder of a path: its longest prefix in the table ("" when none).
  function folder(path,    best, p) {
    best = ""
    for (p in allowed)
      if ((path == p || index(path, p "/") == 1) && length(p) > length(best))
        best = p
    return best
  }
  # Whether `path` lies in one of the folders of the list `may`.
  function below(path, may,    k, m) {
    split(may, m, " ")
    for (k in m)
      if (path == m[k] || index(path, m[k] "/") == 1) return 1
    return 0
  }
  # tools/qvdec and tools/qvenc are folders of their own under "tools".
  function unit(path, f) {
    if (f == "tools" && split(path, part, "/") > 2) return "tools/" part[2]
    return f
  }
  BEGIN {
    n = split(table, rows, "\n")
    for (i = 1; i <= n; ++i) {
      if (split(rows[i], w, " ") == 0) continue
      allowed[w[1]] = " "
      for (j = 2; j in w; ++j) allowed[w[1]] = allowed[w[1]] w[j] " "
    }
    n = split(narrow, rows, "\n")
    for (i = 1; i <= n; ++i) {
      if (split(rows[i], w, " ") == 0) continue
      only[w[1]] = " "
      for (j = 2; j in w; ++j) only[w[1]] = only[w[1]] w[j] " "
    }
  }
  {
    from = folder($1)
    if (from == "") {
      if (!(($1 in unplaced))) print $1 ": its folder has no row in the layer table"
      unplaced[$1] = 1; bad = 1; next
    }
    # A narrow header binds every folder, tests included.
    if (($3 in only) && !below($1, only[$3])) {
      print $1 ":" $2 ": includes \"" $3 "\" (only" only[$3] "may)"; bad = 1; next
    }
    if (allowed[from] ~ / \* /) next
    if (index($3, "/") == 0) {
      print $1 ":" $2 ": includes \"" $3 "\" without its folder"; bad = 1; next
    }
    to = folder($3)
    if (to == from && unit($3, to) == unit($1, from)) next
    if (to != from && below($3, allowed[from])) next
    print $1 ":" $2 ": includes \"" $3 "\" (" from " may include" allowed[from] "and itself)"
    bad = 1
  }
  END { exit bad }'
echo "includes point down the layers in all $(wc -w <<<"$files") files"
