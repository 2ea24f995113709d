#!/bin/sh
# Ignores SIGTERM (the ignoring survives exec), says so, and sleeps.
trap '' TERM
echo ready
exec sleep 30
