#!/usr/bin/env bash
# The manual pages format without a warning: groff with every warning on
# (-ww), output discarded (-z); any message it prints fails the check, with
# the messages shown. A page mdoc misreads (a word taken for a macro) still
# formats, silently wrong, so the warnings are the only sign.
#
#   man_pages.sh SOURCE_DIR
set -euo pipefail
cd "$1"

if ! command -v groff >/dev/null; then
  echo "groff is not installed (Debian: groff-base)" >&2
  exit 1
fi
status=0
for page in tools/*/*.[1-8]; do
  messages=$(LC_ALL=C.UTF-8 groff -mandoc -ww -z -Tutf8 "$page" 2>&1)
  if [ -n "$messages" ]; then
    echo "$page:"
    echo "$messages"
    status=1
  fi
done
exit $status
