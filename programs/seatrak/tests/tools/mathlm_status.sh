#!/bin/sh
# Stands in for the MathLM status tool with the reports of tests/data/reports/mathlm/.
exec "$(dirname "$0")/fake_status.sh" mathlm "$@"
