#!/bin/sh
# Prints nothing and ends at once.
exit 0
