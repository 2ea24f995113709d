#!/bin/sh
# Stands in for the generic licence report with the reports of tests/data/reports/genericlicense/.
exec "$(dirname "$0")/fake_status.sh" genericlicense "$@"
