#!/bin/sh
# Sleeps until it is stopped.
exec sleep 30
