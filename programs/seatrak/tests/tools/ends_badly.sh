#!/bin/sh
# Stands in for a status tool that ends badly in one of its runs.
#   ends_badly.sh COUNTER RUN LINES HOW REPORT [option...]
# COUNTER is a file that holds the number of earlier runs (none yet when it does not exist).
# Run number RUN (the first is 1) prints the first LINES lines of REPORT and then ends as HOW
# says: a number is its exit status, a name (KILL, TERM ...) the signal it sends itself.
# Every other run prints REPORT and exits 0. Further options are ignored.
counter=$1
run=$2
lines=$3
how=$4
report=$5
runs=$(cat "$counter" 2>/dev/null || echo 0)
runs=$((runs + 1))
echo "$runs" > "$counter"
if [ "$runs" -ne "$run" ]; then exec cat "$report"; fi
head -n "$lines" "$report"
case "$how" in
  *[!0-9]*) kill -s "$how" $$ ;;
  *) exit "$how" ;;
esac
