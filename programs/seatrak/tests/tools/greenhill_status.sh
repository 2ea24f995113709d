#!/bin/sh
# Stands in for the GreenHill status tool with the reports of tests/data/reports/greenhill/.
exec "$(dirname "$0")/fake_status.sh" greenhill "$@"
