#!/bin/sh
# Stands in for the ClearCase status tool with the reports of tests/data/reports/clearcase/.
exec "$(dirname "$0")/fake_status.sh" clearcase "$@"
