#!/usr/bin/env bash
# Builds and runs the suites marked for one sanitizer: asan (ASan+UBSan) or tsan.
#   scripts/sanitize.sh asan|tsan [build|tests]   (default: both, in turn)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
# ccache hits across clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
kind="${1:?usage: scripts/sanitize.sh asan|tsan [build|tests]}"
step="${2:-all}"
case "$step" in all|build|tests) ;; *) echo "usage: scripts/sanitize.sh asan|tsan [build|tests]" >&2; exit 2 ;; esac
stage "set-up" bash scripts/setup.sh
if [ "$step" != tests ]; then
  stage "$kind: configure" quiet cmake --preset "$kind"
  stage "$kind: build" cmake --build --preset "$kind"
fi
if [ "$step" != build ]; then
  stage "$kind: tests" ctest --preset "$kind" -j "$(nproc)"
fi
