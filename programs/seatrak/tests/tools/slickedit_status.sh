#!/bin/sh
# Stands in for the SlickEdit status tool with the reports of tests/data/reports/slickedit/.
exec "$(dirname "$0")/fake_status.sh" slickedit "$@"
