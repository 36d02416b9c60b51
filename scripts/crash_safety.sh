#!/usr/bin/env bash
# Soak test of the wallet credit: highway runs held straight crash, and each is killed with SIGKILL
# at a random moment after its crash. No coin credited at the crash may be lost or counted twice:
# after every kill the stored "TotalCoins" must equal the sum of the coins of all runs so far.
# Usage: scripts/crash_safety.sh [RUNS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs="${1:-50}"
exe="${2:-build}/vorland"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
data="$work/wallet"

stored_total() {  # the stored wallet, read through a zero-frame run's dump
    "$exe" --headless --scene highWayGameplay --frames 0 --data-dir "$data" --dump "$work/d.json" >/dev/null
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["settings"].get("TotalCoins", 0))' "$work/d.json"
}

expected=0
kills=0
for ((i = 1; i <= runs; i++)); do
    seed=$((1000 + i))
    # The coins this run collects: the same seed replays the same run.
    "$exe" --headless --scene highWayGameplay --seed "$seed" --frames 4000 --data-dir "$work/probe-$i" \
        --dump "$work/p.json" >/dev/null
    coins=$(python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
print(next(o["text"] for o in d["objects"] if o["name"]=="CoinsText"))' "$work/p.json")
    # The real run, killed some time after its crash line. The output file is emptied first: on a
    # busy machine the background run may open it only after the wait below has started, which
    # would then find the previous run's crash line and kill this run before its crash.
    : > "$work/out"
    "$exe" --headless --scene highWayGameplay --seed "$seed" --data-dir "$data" > "$work/out" 2>/dev/null &
    pid=$!
    until grep -q "traffic collision detected" "$work/out" 2>/dev/null; do sleep 0.001; done
    sleep "0.0$((RANDOM % 50))"
    kill -9 "$pid" 2>/dev/null && kills=$((kills + 1))
    wait "$pid" 2>/dev/null || true
    expected=$((expected + coins))
    total=$(stored_total)
    if [[ "$total" != "$expected" ]]; then
        echo "run $i (seed $seed): stored TotalCoins $total, expected $expected" >&2
        exit 1
    fi
done
echo "crash safety: $runs runs, $kills killed with SIGKILL after the crash, TotalCoins $expected as expected"
