#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (AddressSanitizer + UBSan) into build-fuzz/ and
# runs each for SECONDS seconds (default 5) from its committed corpus in fuzz/corpus/<target>/.
# New inputs the fuzzer finds go to build-fuzz/found-<target>/, not into the repository; a crash
# leaves its input as build-fuzz/crash-* and fails the script. Inputs may be as long as the game's
# transfer caps (a reply 1 MiB, an icon 2 MiB: long enough for a JPEG of 100,000 scans), and an
# icon that takes more than a few seconds to decode (under the sanitizers) counts as a fault: the
# game bounds an icon's work to tens of milliseconds.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 600 reply_reader
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

seconds="${1:-5}"
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(reply_reader icon_decode run_record)

out="${FUZZ_BUILD_DIR:-build-fuzz}"
mkdir -p "$out"
cxx="${FUZZ_CXX:-clang++}"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer -I. -I/usr/include/stb)

build() {
  local name="$1"; shift
  if [[ ! -x "$out/$name" || -n "$(find fuzz/"$name"_fuzz.cpp "$@" -newer "$out/$name" 2>/dev/null)" ]]; then
    echo "fuzz.sh: building $name"
    "$cxx" "${flags[@]}" -o "$out/$name" "fuzz/${name}_fuzz.cpp" "$@" ${LIBS:-}
  fi
}

for t in "${targets[@]}"; do
  case "$t" in
    reply_reader) build reply_reader services/MoreAppsData.cpp platform/net/json_reader.cpp ;;
    icon_decode) LIBS="-lstb -lz" build icon_decode platform/net/image_decode.cpp ;;
    run_record) build run_record state/RunRecord.cpp ;;
    *) echo "fuzz.sh: unknown target '$t'" >&2; exit 2 ;;
  esac
done

for t in "${targets[@]}"; do
  found="$out/found-$t"
  mkdir -p "$found"
  case "$t" in
    reply_reader) max_len=1048576; timeout=10 ;;
    icon_decode) max_len=2097152; timeout=3 ;;
    run_record) max_len=65536; timeout=3 ;;
  esac
  echo "fuzz.sh: running $t for ${seconds}s"
  (cd "$out" && "./$t" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout="$timeout" \
      -print_final_stats=1 "found-$t" "$root/fuzz/corpus/$t") 2>&1 | tail -n 30 > "$out/$t.log" || {
    cat "$out/$t.log"; echo "fuzz.sh: $t found a fault (see $out/)" >&2; exit 1; }
  grep -E "stat::number_of_executed_units|Done" "$out/$t.log" || true
done
