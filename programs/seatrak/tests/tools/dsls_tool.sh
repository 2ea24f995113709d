#!/bin/sh
# Stands in for the DSLS licence administration tool: an interactive session on standard input
# and output, each answer ending in the prompt "Admin >". Reports come from
# tests/data/reports/dsls/. Options (each one argument):
#   --password-file=FILE  ask for a password after "connect" and accept only the first line
#                      of FILE (kept off the command line, which the poller logs)
#   --prompt=TEXT      the password prompt (default "Enter password")
#   --ready=LINE       the connect answer's ready line (default "Ready: yes")
#   --build-date=LINE  the connect answer's build date line ("" for none)
#   --banner=LINE      the first line printed
#   --gli=FILE --glu=FILE   the reports (default licenses.txt and usage.txt): paths, or names
#                      of files there
#   --hang=STEP        stop answering: banner, connect or report; report:N stops after the
#                      first N lines of the report, end:N prints them and exits (any other
#                      STEP: never)
#   --echo             repeat every input line, as a terminal would
#   --log=FILE         append every input line to FILE
dir="$(dirname "$0")/../data/reports/dsls"
password=""
prompt="Enter password"
ready="Ready: yes"
build="Build date: Mar 12, 2015 10:00:00 AM"
banner="License Administration Tool Version 6.218.0 Built on Mar 12, 2015 10:00:00 AM."
gli=licenses.txt
glu=usage.txt
hang=""
echo=""
log=""
for arg; do
  case "$arg" in
    --password-file=*) IFS= read -r password < "${arg#*=}" ;;
    --prompt=*) prompt=${arg#*=} ;;
    --ready=*) ready=${arg#*=} ;;
    --build-date=*) build=${arg#*=} ;;
    --banner=*) banner=${arg#*=} ;;
    --gli=*) gli=${arg#*=} ;;
    --glu=*) glu=${arg#*=} ;;
    --hang=*) hang=${arg#*=} ;;
    --echo) echo=yes ;;
    --log=*) log=${arg#*=} ;;
    *) echo "$0: unknown option $arg" >&2; exit 2 ;;
  esac
done
# One input line, logged and echoed as asked; false at the end of the input.
take() {
  IFS= read -r line || return 1
  [ -n "$log" ] && printf '%s\n' "$line" >> "$log"
  [ -n "$echo" ] && printf '%s\n' "$line"
  return 0
}
[ "$hang" = banner ] && exec sleep 30
printf '%s\n\nAdmin >' "$banner"
while take; do
  case "$line" in
    "connect "*)
      [ "$hang" = connect ] && exec sleep 30
      server=${line#connect }
      if [ -n "$password" ]; then
        printf '%s >' "$prompt"
        take || exit 0
        if [ "$line" != "$password" ]; then
          printf 'Wrong password.\n\nAdmin >'
          continue
        fi
      fi
      printf 'Connected to server %s.\n' "$server"
      [ -n "$build" ] && printf '%s\n' "$build"
      printf '%s\n\nAdmin >' "$ready" ;;
    gli | glu)
      [ "$hang" = report ] && exec sleep 30
      if [ "$line" = gli ]; then report=$gli; else report=$glu; fi
      case "$report" in
        /*) ;;
        *) report="$dir/$report" ;;
      esac
      case "$hang" in
        report:*)
          head -n "${hang#report:}" "$report"
          exec sleep 30 ;;
        end:*)
          head -n "${hang#end:}" "$report"
          exit 0 ;;
      esac
      cat "$report"
      printf '\nAdmin >' ;;
    exit) exit 0 ;;
    *) printf 'Unknown command "%s".\n\nAdmin >' "$line" ;;
  esac
done
exit 0
