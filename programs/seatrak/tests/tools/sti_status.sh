#!/bin/sh
# Stands in for the STI status tool with the reports of tests/data/reports/sti/.
exec "$(dirname "$0")/fake_status.sh" sti "$@"
