#!/bin/sh
# Stands in for the LS-DYNA status tool with the reports of tests/data/reports/lsdyna/.
exec "$(dirname "$0")/fake_status.sh" lsdyna "$@"
