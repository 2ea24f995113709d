#!/bin/sh
# Stands in for the LM-X status tool with the reports of tests/data/reports/lmx/.
exec "$(dirname "$0")/fake_status.sh" lmx "$@"
