#!/bin/sh
# Stands in for a wrapper script around a status tool that hangs: it starts a child of its own
# that hangs too, adds the child's process id to the file that CHILD_PID_FILE names, and then
# waits for the child far past any time-out. Arguments are ignored.
sleep 300 &
echo $! >> "$CHILD_PID_FILE"
wait
