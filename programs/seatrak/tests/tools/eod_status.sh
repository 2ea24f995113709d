#!/bin/sh
# Stands in for the EOD status tool with the reports of tests/data/reports/eod/.
exec "$(dirname "$0")/fake_status.sh" eod "$@"
