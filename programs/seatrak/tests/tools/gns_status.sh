#!/bin/sh
# Stands in for the GNS status tool with the reports of tests/data/reports/gns/.
exec "$(dirname "$0")/fake_status.sh" gns "$@"
