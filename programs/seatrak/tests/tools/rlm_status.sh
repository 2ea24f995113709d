#!/bin/sh
# Stands in for the RLM status tool with the reports of tests/data/reports/rlm/.
exec "$(dirname "$0")/fake_status.sh" rlm "$@"
