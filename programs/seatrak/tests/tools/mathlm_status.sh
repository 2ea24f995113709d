#!/bin/sh
# Stands in for the MathLM status tool: prints a report of tests/data/reports/mathlm/, the file
# named by the first argument, else by ZORVAT_FAKE_REPORT. When ZORVAT_FAKE_ARGS names a file,
# the arguments after the report name (the tool's own) are appended to it as one line.
if [ $# -gt 0 ]; then
  name=$1
  shift
else
  name=$ZORVAT_FAKE_REPORT
fi
case "$name" in
  "" | */* | .*) echo "$0: name a report of tests/data/reports/mathlm/" >&2; exit 2 ;;
esac
if [ -n "$ZORVAT_FAKE_ARGS" ]; then
  echo "$*" >> "$ZORVAT_FAKE_ARGS"
fi
exec cat "$(dirname "$0")/../data/reports/mathlm/$name"
