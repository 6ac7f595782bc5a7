#!/usr/bin/env bash
# Builds the record codec's libFuzzer target with clang-14 (ASan + UBSan) into
# build/fuzz and runs it for a bounded time over ToStruct of every record.
#   scripts/fuzz-wirepack.sh [seconds]   (default 60)
#   scripts/fuzz-wirepack.sh build       (builds it only)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/setup.sh

out=build/fuzz
gen=$out/gen
mkdir -p "$gen/proto" "$gen/pb" "$gen/convert" "$gen/include" "$gen/support" "$out/obj" "$out/corpus"

table=wirepack/schema/records.tsv
python3 wirepack/gen/wiregen.py records-header --table "$table" --out "$gen/include/ctp/CtpRecords.h"
python3 wirepack/gen/wiregen.py protos --table "$table" --out-dir "$gen/proto"
python3 wirepack/gen/wiregen.py converters --table "$table" --out-dir "$gen/convert" \
  --include-dir "$gen/include" --support-dir "$gen/support"
files=(SfitApi000 SfitApi050 SfitApi100 SfitApi150 SfitApi200 SfitApi250)
protos=()
for f in "${files[@]}"; do protos+=("$gen/proto/$f.proto"); done
protoc --proto_path="$gen/proto" --cpp_out="$gen/pb" "${protos[@]}" 2>/dev/null

cxx=(clang++-14)
if command -v ccache >/dev/null; then cxx=(ccache clang++-14); fi
flags=(-std=c++20 -O1 -gline-tables-only -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
       -DNDEBUG -Iinc -I"$gen/include" -I"$gen/support" -I"$gen/pb" -Iwirepack
       -Iplatform/wincompat/include)
sources=(wirepack/ConvertSupport.cpp platform/wincompat/src/Codepage.cpp
         tests/wirepack/fuzz/tostruct_fuzz.cpp)
for f in "${files[@]}"; do sources+=("$gen/pb/$f.pb.cc" "$gen/convert/${f}Convert.cpp"); done

objs=()
for s in "${sources[@]}"; do objs+=("$out/obj/$(echo "$s" | tr '/' '_').o"); done
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c \
  'o="'"$out"'/obj/$(echo "{}" | tr / _).o"; exec "$@" -c "{}" -o "$o"' _ "${cxx[@]}" "${flags[@]}"
clang++-14 -fsanitize=fuzzer,address,undefined "${objs[@]}" -lprotobuf -lpthread -o "$out/wirepack_tostruct_fuzz"

if [ "$seconds" = build ]; then exit 0; fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
rm -rf "$out/seeds" && mkdir -p "$out/seeds"
WIREPACK_FUZZ_SEEDS="$out/seeds" "$out/wirepack_tostruct_fuzz"
# New inputs go to the first folder (kept between runs); the seeds are fresh.
"$out/wirepack_tostruct_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$out/corpus" "$out/seeds"
