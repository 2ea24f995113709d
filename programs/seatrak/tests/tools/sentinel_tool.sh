#!/bin/sh
# Stands in for the Sentinel status tool: prints a report and, like the real tool, asks for a
# key before it ends.
#   sentinel_tool.sh MODE REPORT [MARK]
# REPORT is a path, or the name of a report of tests/data/reports/sentinel/.
# MODE wait:   prints REPORT and " Press Enter to continue . . ." and waits for one input line.
#      silent: prints REPORT and ends without asking anything.
#      hang:   prints nothing and never ends.
#      linger: as wait, but once it has read its line it never ends.
#      stall:  as wait, but it stops for a minute after the first "Status" line of REPORT (its
#              first client's start), before the rest of it.
# With MARK, a line read is noted in that file ("got a line").
mode=$1
[ "$mode" = hang ] && exec sleep 300
report=$2
mark=$3
case "$report" in
  /*) ;;
  "" | */* | .*) echo "$0: name a report of tests/data/reports/sentinel/" >&2; exit 2 ;;
  *) report="$(dirname "$0")/../data/reports/sentinel/$report" ;;
esac
case "$mode" in
  stall)
    sed '/Status/q' "$report"
    sleep 60
    sed '1,/Status/d' "$report" ;;
  *) cat "$report" ;;
esac
case "$mode" in
  wait | linger | stall) printf ' Press Enter to continue . . .' ;;
  silent) exit 0 ;;
  *) echo "$0: unknown mode $mode" >&2; exit 2 ;;
esac
if IFS= read -r line; then
  [ -n "$mark" ] && echo "got a line" >> "$mark"
fi
[ "$mode" = linger ] && exec sleep 300
exit 0
