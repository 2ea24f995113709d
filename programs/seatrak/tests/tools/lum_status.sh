#!/bin/sh
# Stands in for the LUM status tool with the reports of tests/data/reports/lum/.
exec "$(dirname "$0")/fake_status.sh" lum "$@"
