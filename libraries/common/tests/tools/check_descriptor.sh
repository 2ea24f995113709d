#!/bin/sh
# Prints "open" or "closed" for each descriptor number given, as this process sees them.
for fd in "$@"; do
  if [ -e "/proc/$$/fd/$fd" ]; then echo open; else echo closed; fi
done
