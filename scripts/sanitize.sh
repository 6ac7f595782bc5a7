#!/usr/bin/env bash
# Builds and runs the suites marked for one sanitizer: asan (ASan+UBSan) or tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache hits across clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
kind="${1:?usage: scripts/sanitize.sh asan|tsan}"
bash scripts/setup.sh
cmake --preset "$kind" >/dev/null
cmake --build --preset "$kind"
ctest --preset "$kind" -j "$(nproc)"
