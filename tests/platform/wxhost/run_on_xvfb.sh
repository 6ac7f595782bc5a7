#!/usr/bin/env bash
# Runs one batch of screen tests on an X server of its own (Xvfb picks a free
# display and tells which through -displayfd), so that batches running side
# by side never share a display. Exit 77 (skipped) when no Xvfb can be started.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "gui tests skipped: Xvfb is not installed (scripts/setup.sh installs it)"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
# The server goes with this script however it ends.
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT
number=""
read -r -t 30 number <"$dir/display" || true
if [ -z "$number" ]; then
  echo "gui tests skipped: Xvfb did not start"
  cat "$dir/xvfb.log"
  exit 77
fi
export DISPLAY=":$number" NO_AT_BRIDGE=1 GDK_BACKEND=x11
"$@"
exit $?
