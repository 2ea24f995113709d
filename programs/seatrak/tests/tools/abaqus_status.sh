#!/bin/sh
# Stands in for the Abaqus status tool with the reports of tests/data/reports/abaqus/.
exec "$(dirname "$0")/fake_status.sh" abaqus "$@"
