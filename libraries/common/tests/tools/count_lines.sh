#!/bin/sh
# Prints the numbers 1 to $1, one a line, as fast as it can, and ends at once.
exec seq 1 "$1"
