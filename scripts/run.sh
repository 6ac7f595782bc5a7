#!/usr/bin/env bash
# Sets up, builds the example program and the sample strategy module (the
# default optimised build) and runs the program: the simulated broker inside
# the process, one CTP account, the sample strategy trading for 20 seconds.
# Arguments go to the program (for example --seconds 60).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache hits across clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target zelvane-run zelvane-sample-strategy
exec ./build/default/samples/zelvane-run "$@"
