#!/bin/sh
# Adds a line to the file $1 for every run, then prints $2 with printf escapes expanded.
echo run >> "$1"
printf "$2"
