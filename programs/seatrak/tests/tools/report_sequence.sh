#!/bin/sh
# Stands in for any status tool whose report changes from run to run: every run takes the next
# report of a list, and the last one again once the list is used up.
#   report_sequence.sh COUNTER REPORT... [-option ...] [-- COMMAND ARGUMENT...]
# COUNTER is a file that holds the number of earlier runs (none yet when it does not exist).
# The list ends at "--" or at the first argument that begins with '-': the options a licence
# type adds to its command line are ignored.
# Without "--" the report is printed. With it, COMMAND is run in this process's place with
# every ARGUMENT "@" replaced by the report, and every "--x=@" by "--x=" and the report:
# a tool that speaks with the poller is so given the report of this run.
counter=$1
shift
runs=$(cat "$counter" 2>/dev/null || echo 0)
echo $((runs + 1)) > "$counter"
report=""
index=0
while [ $# -gt 0 ]; do
  case "$1" in
    -*) break ;;
  esac
  if [ $index -le "$runs" ]; then report=$1; fi
  index=$((index + 1))
  shift
done
if [ -z "$report" ]; then
  echo "$0: no report given" >&2
  exit 2
fi
while [ $# -gt 0 ] && [ "$1" != "--" ]; do shift; done
if [ $# -eq 0 ]; then exec cat "$report"; fi
shift
# The command's arguments are rebuilt in place, each taken from the front and put back at the
# end, so that blanks inside them survive.
count=$#
while [ $count -gt 0 ]; do
  argument=$1
  shift
  case "$argument" in
    @) argument=$report ;;
    --*=@) argument=${argument%@}$report ;;
  esac
  set -- "$@" "$argument"
  count=$((count - 1))
done
exec "$@"
