#!/usr/bin/env bash
# Layout: every line of C and C++ changed since the commit in
# .ci/format-base must be as clang-format lays it out with the project's
# .clang-format. Lines nobody touched keep their hand-laid tables and case
# lists, so the check needs no reformat of the tree; to reformat a whole
# file, run clang-format -i on it and commit.
#
#   bash .ci/steps/format.sh          # prints what clang-format would change
#   git clang-format $(cat .ci/format-base)   # applies it to the work tree
set -euo pipefail
cd "$(dirname "$0")/../.."

base=$(tr -d '[:space:]' <.ci/format-base)
git cat-file -e "$base^{commit}" 2>/dev/null ||
  { echo "format: the base $base of .ci/format-base is not in this clone's history"; exit 1; }
changes=$(git clang-format --diff --extensions c,cpp,h "$base" HEAD)
if grep '^diff --git' >/dev/null <<<"$changes"; then
  echo "format: lines changed since ${base:0:12} that clang-format lays out otherwise:"
  echo "$changes"
  exit 1
fi
echo "format: every C and C++ line changed since ${base:0:12} is laid out as clang-format does"
