#!/bin/sh
# Stands in for the SPLM status tool with the reports of tests/data/reports/splm/.
exec "$(dirname "$0")/fake_status.sh" splm "$@"
