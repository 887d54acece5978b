#!/bin/sh
# Starts the program built in build/ on the sample content under data/.
set -e
cd "$(dirname "$0")/../data"
exec ../build/kovrane "$@"
