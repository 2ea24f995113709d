#!/bin/sh
# Prints $1 bytes of 'x' and a final line "end", then ends at once.
head -c "$1" /dev/zero | tr '\0' 'x'
echo
echo end
