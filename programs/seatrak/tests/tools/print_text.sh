#!/bin/sh
# Prints its first argument with printf escapes (\r, \n) expanded.
printf "$1"
