#!/usr/bin/env bash
# Builds and runs the suites marked for one sanitizer: asan (ASan+UBSan) or tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
# ccache hits across clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
kind="${1:?usage: scripts/sanitize.sh asan|tsan}"
stage "set-up" bash scripts/setup.sh
stage "$kind: configure" quiet cmake --preset "$kind"
stage "$kind: build" cmake --build --preset "$kind"
stage "$kind: tests" ctest --preset "$kind" -j "$(nproc)"
