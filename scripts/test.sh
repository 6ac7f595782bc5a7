#!/usr/bin/env bash
# Sets up, builds and runs every test (the default optimised build).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache hits across clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default -j "$(nproc)"
