#!/bin/sh
# Stands in for a licence manager's status tool; every tests/tools/<type>_status.sh runs it.
#   fake_status.sh TYPE [REPORT [ARGUMENT...]]
# Prints REPORT, a file of tests/data/reports/TYPE/, or the one named by ZORVAT_FAKE_REPORT when
# REPORT is missing or empty. When ZORVAT_FAKE_ARGS names a file, the ARGUMENTs (the tool's own
# options, which a licence type adds to its command line) are appended to it as one line.
type=$1
shift
name=""
if [ $# -gt 0 ]; then
  name=$1
  shift
fi
[ -n "$name" ] || name=$ZORVAT_FAKE_REPORT
case "$name" in
  "" | */* | .*) echo "${type}_status.sh: name a report of tests/data/reports/$type/" >&2; exit 2 ;;
esac
if [ -n "$ZORVAT_FAKE_ARGS" ]; then
  echo "$*" >> "$ZORVAT_FAKE_ARGS"
fi
exec cat "$(dirname "$0")/../data/reports/$type/$name"
