#!/bin/sh
# Prints how many arguments it got, then each one in brackets on a line of its own.
echo "$#"
for argument in "$@"; do
  printf '[%s]\n' "$argument"
done
