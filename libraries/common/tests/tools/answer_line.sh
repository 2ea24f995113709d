#!/bin/sh
# Waits for one line on its input and answers it.
read -r line
echo "got: $line"
