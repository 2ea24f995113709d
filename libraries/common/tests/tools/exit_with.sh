#!/bin/sh
# Ends at once with the exit code given.
exit "$1"
