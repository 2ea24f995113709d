#!/bin/sh
# Stands in for the GreenHill status tool: prints a report of tests/data/reports/greenhill/, the file
# named by the first argument, else by ZORVAT_FAKE_REPORT. Further arguments are ignored.
name=${1:-$ZORVAT_FAKE_REPORT}
case "$name" in
  "" | */* | .*) echo "$0: name a report of tests/data/reports/greenhill/" >&2; exit 2 ;;
esac
exec cat "$(dirname "$0")/../data/reports/greenhill/$name"
