#!/bin/sh
# Stands in for the Altair status tool with the reports of tests/data/reports/altair/.
exec "$(dirname "$0")/fake_status.sh" altair "$@"
