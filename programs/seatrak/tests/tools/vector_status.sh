#!/bin/sh
# Stands in for the Vector status tool with the reports of tests/data/reports/vector/.
exec "$(dirname "$0")/fake_status.sh" vector "$@"
