#!/usr/bin/env bash
# Builds the benchmarks in the default preset, runs every benchmark binary
# named in bench/ratios.tsv with repetitions and prints one table: the
# measure, the project's figure, the floor (or alternative) measured in the
# same run, and their ratio. Figures are medians of the repetitions.
#
#   scripts/bench.sh [--reps N] [--no-build] [measure-regex]
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
reps=5
build=1
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --reps) reps="${2:?--reps: a number}"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) only="$1"; shift ;;
  esac
done
table=bench/ratios.tsv
builddir=build/default
out="$builddir/bench-results"

# Rows: measure, binary, project benchmark, floor benchmark, figure.
rows=$(grep -v '^[[:space:]]*#' "$table" | grep -v '^[[:space:]]*$' || true)
if [ -n "$only" ]; then rows=$(printf '%s\n' "$rows" | awk -F'\t' -v re="$only" '$1 ~ re'); fi
if [ -z "$rows" ]; then echo "bench: no rows in $table${only:+ matching $only}" >&2; exit 1; fi
binaries=$(printf '%s\n' "$rows" | cut -f2 | sort -u)

if [ "$build" = 1 ]; then
  bash scripts/setup.sh
  cmake --preset default >/dev/null
  targets=()
  for b in $binaries; do targets+=("$(basename "$b")"); done
  cmake --build --preset default --target "${targets[@]}" -- -j"${ZELV_BENCH_JOBS:-3}"
fi

mkdir -p "$out"
# The benchmarks that log in serve the simulated broker's default set-up: the
# copy in the terminal's program folder (they do not sit beside one).
export ZELV_SIMBROKER_SETUP="${ZELV_SIMBROKER_SETUP:-$PWD/$builddir/terminal/simbroker-default.ini}"
echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
for b in $binaries; do
  # Only the benchmarks the table names, each exactly.
  names=$(printf '%s\n' "$rows" | awk -F'\t' -v b="$b" '$2 == b {print $3; print $4}' | sort -u |
          sed 's/[][\\.^$*+?(){}|]/\\&/g' | paste -sd'|')
  json="$out/$(basename "$b").json"
  TZ=CST-8 "$builddir/$b" --benchmark_filter="^($names)\$" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out_format=json \
    --benchmark_out="$json" >/dev/null
done
echo "load after the run:  $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%s\n' "$rows" | python3 -c '
import json, sys, os
out = sys.argv[1]
cache = {}
def medians(binary):
    if binary not in cache:
        try:
            with open(os.path.join(out, os.path.basename(binary) + ".json")) as f:
                data = json.load(f)
        except (OSError, ValueError):
            data = {"benchmarks": []}
        m = {}
        for r in data["benchmarks"]:
            if r.get("aggregate_name") == "median":
                m[r["run_name"]] = r
        # A benchmark run once (an explicit repetition count of 1) has no aggregate.
        for r in data["benchmarks"]:
            if r.get("run_type") == "iteration":
                m.setdefault(r["run_name"], r)
        cache[binary] = m
    return cache[binary]
def figure(rec, what):
    if rec is None: return None, ""
    if what in ("real_time", "cpu_time"):
        return float(rec[what]), rec.get("time_unit", "ns")
    v = rec.get(what)
    return (float(v) if v is not None else None), what
lines = []
for line in sys.stdin:
    f = line.rstrip("\n").split("\t")
    if len(f) < 5: continue
    measure, binary, proj, floor, what = f[:5]
    m = medians(binary)
    p, pu = figure(m.get(proj), what)
    q, qu = figure(m.get(floor), what)
    fmt = lambda v, u: "missing" if v is None else "%.4g %s" % (v, u)
    ratio = "-" if (p is None or q is None or q == 0) else "%.2f" % (p / q)
    lines.append((measure, fmt(p, pu), fmt(q, qu), ratio))
head = ("measure", "project", "floor", "ratio")
w = [max(len(r[i]) for r in lines + [head]) for i in range(4)]
for r in [head] + lines:
    print("  ".join(r[i].ljust(w[i]) for i in range(4)).rstrip())
' "$out"
