#!/bin/sh
# Says it is ready and then sleeps without ever reading its input.
echo ready
exec sleep 30
