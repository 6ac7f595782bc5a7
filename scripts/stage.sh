# Sourced by the build and test scripts. stage <name> <command...> runs the
# command and prints how long it took, so that a slow stage shows in the log.
# With ZELV_STAGE_LOG naming a file the line is also added there (.ci/run
# prints the whole list at its end).
stage() {
  local name="$1"
  shift
  local start=$SECONDS rc=0
  echo "== $name"
  "$@" || rc=$?
  local line
  line=$(printf '== %-24s %5d s' "$name" $((SECONDS - start)))
  if [ "$rc" -ne 0 ]; then line="$line (failed, exit $rc)"; fi
  echo "$line"
  if [ -n "${ZELV_STAGE_LOG:-}" ]; then echo "$line" >>"$ZELV_STAGE_LOG"; fi
  return "$rc"
}

# quiet <command...>: the command with its standard output dropped.
quiet() { "$@" >/dev/null; }
