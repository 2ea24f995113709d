#!/bin/sh
# Stands in for the EasyCopy status tool: prints a document of tests/data/reports/easycopy/ and
# waits for a line on its standard input, as the real tool does.
#   easycopy_tool.sh MODE REPORT [MARK]
# REPORT is a path, or the name of a document of tests/data/reports/easycopy/; it ends with a
# line "</SERVER>".
# MODE wait:  prints REPORT, waits for one input line, exits.
#      split: prints REPORT with its closing tag cut in two by a pause, then waits.
#      hang:  prints REPORT without its closing tag and never ends.
#      end:   prints REPORT and exits without reading anything.
#      flood: prints REPORT and then a comment line without end, whatever it is sent.
# With MARK, a line read is noted in that file ("got a line").
mode=$1
name=$2
mark=$3
case "$name" in
  /*) report=$name ;;
  "" | */* | .*) echo "$0: name a report of tests/data/reports/easycopy/" >&2; exit 2 ;;
  *) report="$(dirname "$0")/../data/reports/easycopy/$name" ;;
esac
case "$mode" in
  wait) cat "$report" ;;
  split)
    sed '/<\/SERVER>/d' "$report"
    printf '</SER'
    sleep 0.3
    printf 'VER>\n' ;;
  hang)
    sed '/<\/SERVER>/d' "$report"
    exec sleep 30 ;;
  end) exec cat "$report" ;;
  flood)
    cat "$report"
    exec yes '<!-- more -->' ;;
  *) echo "$0: unknown mode $mode" >&2; exit 2 ;;
esac
if IFS= read -r line; then
  [ -n "$mark" ] && echo "got a line" >> "$mark"
fi
exit 0
