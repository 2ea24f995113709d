#!/bin/sh
# Starts reading only after a while, then counts $1 bytes of its input.
sleep 0.2
head -c "$1" | wc -c
