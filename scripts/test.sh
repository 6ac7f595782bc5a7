#!/usr/bin/env bash
# Sets up, builds and runs every test (the default optimised build).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
# ccache hits across clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
stage "set-up" bash scripts/setup.sh
stage "default: configure" quiet cmake --preset default
stage "default: build" cmake --build --preset default
stage "default: tests" ctest --preset default -j "$(nproc)"
