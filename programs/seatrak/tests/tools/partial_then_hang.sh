#!/bin/sh
# Prints the start of a report with its own process id, then hangs far past any time-out.
echo "report start"
echo "pid=$$"
exec sleep 30
