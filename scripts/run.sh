#!/usr/bin/env bash
# Sets up, builds and starts the terminal (the default optimised build): the
# login dialog opens on the embedded simulated broker with its default
# account's broker and investor id filled in; the person types the password
# (the simulated broker's demonstration credential is zelv-sim-880001; it is
# never passed on the command line, in the environment or in a file).
# Without a display the headless example program runs instead: the
# simulated broker inside the process, one account, the sample strategy
# trading for 20 seconds; arguments go to it (for example --seconds 60).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache hits across clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
bash scripts/setup.sh
cmake --preset default >/dev/null
if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1; then
  cmake --build --preset default --target zelvane
  exec ./build/default/terminal/zelvane
fi
echo "No display to show the terminal on (DISPLAY=${DISPLAY:-unset}): running the headless example program instead."
cmake --build --preset default --target zelvane-run zelvane-sample-strategy
exec ./build/default/samples/zelvane-run "$@"
