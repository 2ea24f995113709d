#!/bin/sh
# Waits a moment, prints its argument and ends at once.
sleep 0.1
echo "$1"
