#!/bin/sh
# Starts one of the small game modules on its sample content under data/modules:
#   tools/run-module.sh ostrane|solwind2|vosk|loadingtest [program switches...]
# The module's start-up command goes into a trailer on a copy of the built program
# (build/kovrane-<module>), which then runs with data/modules as its working folder.
set -e
cd "$(dirname "$0")/.."
module="$1"
case "$module" in
  ostrane) command="initOstrane();" ;;
  solwind2) command="initSolwind2();" ;;
  vosk) command="initVosk();" ;;
  loadingtest) command="loadingTest();" ;;
  *) echo "usage: $0 ostrane|solwind2|vosk|loadingtest [switches...]" >&2; exit 2 ;;
esac
shift
build/append-trailer build/kovrane "build/kovrane-$module" "$command"
cd data/modules
exec "../../build/kovrane-$module" "$@"
