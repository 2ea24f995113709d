#!/bin/sh
# The POSIX stand-in for the modes of the Windows tests' fake tool program that the runs
# shared by both platforms use (tests/data/runlogs/), so that their configurations name the
# same arguments on both:
#   fake_tool.sh print_file PATH [ARGUMENT...]   prints the file's bytes; the ARGUMENTs (what a
#                                                licence type adds) are ignored
#   fake_tool.sh partial_then_hang [ARGUMENT...] as partial_then_hang.sh
case "$1" in
  print_file) exec cat "$2" ;;
  partial_then_hang) exec "$(dirname "$0")/partial_then_hang.sh" ;;
  *) echo "fake_tool.sh: unknown mode '$1'" >&2; exit 2 ;;
esac
