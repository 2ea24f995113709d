#!/bin/sh
# Stands in for the Beta status tool with the reports of tests/data/reports/beta/.
exec "$(dirname "$0")/fake_status.sh" beta "$@"
