#!/bin/sh
# Answers every input line with "got:" and the line, until its input ends.
while read -r line; do
  echo "got:$line"
done
