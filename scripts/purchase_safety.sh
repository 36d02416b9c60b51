#!/usr/bin/env bash
# Soak of a purchase in the garage against a kill at every write: a headless run goes to the garage,
# takes the developer coins (P), buys the next car and confirms, and is killed with SIGKILL at one
# chosen write of the database (strace's fault injection), once for each write from the purchase's
# start to the end of the run. After each kill the stored state must hold the car and its debit
# both, or neither: never a car that was not paid for, never coins paid for no car.
# Usage: scripts/purchase_safety.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
exe="$(realpath "${1:-build}/vorland")"
command -v strace >/dev/null || { echo "purchase_safety.sh: strace is needed" >&2; exit 1; }
# LeakSanitizer cannot run under ptrace: a sanitized build is traced without it.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/buy.jsonl" <<'EOF'
{"frame": 90, "pointer": "down", "at": "Play"}
{"frame": 91, "pointer": "up", "at": "Play"}
{"frame": 150, "key": "P", "down": true}
{"frame": 151, "key": "P", "down": false}
{"frame": 160, "pointer": "down", "at": "next"}
{"frame": 161, "pointer": "up", "at": "next"}
{"frame": 200, "pointer": "down", "at": "buycar"}
{"frame": 201, "pointer": "up", "at": "buycar"}
{"frame": 250, "pointer": "down", "at": "YES"}
{"frame": 251, "pointer": "up", "at": "YES"}
EOF
run=(--headless --scene MainMenu --frames 300 --script "$work/buy.jsonl")

stored() {  # "coins owned" as the game reads them at start
    "$exe" --headless --scene MainMenu --frames 0 --data-dir "$1" --dump "$work/stored.json" >/dev/null 2>&1
    python3 -c 'import json,sys; s=json.load(open(sys.argv[1]))["settings"]
print(s.get("TotalCoins", 0), s.get("iscar1Purchased", 0))' "$work/stored.json"
}

# One traced run: the database writes (SQLite writes with pwrite64 on the main thread) before the
# purchase is confirmed, and in all.
strace -o "$work/trace" -e trace=pwrite64,write "$exe" "${run[@]}" --data-dir "$work/probe" >/dev/null 2>&1
before=$(awk '/BuyPopUp    YES/ {exit} /^pwrite64/ {n++} END {print n+0}' "$work/trace")
total=$(grep -c '^pwrite64' "$work/trace")
read -r paid owned < <(stored "$work/probe")
[[ "$owned" == 1 && "$paid" == 998999 ]] || { echo "purchase_safety.sh: the run bought nothing ($paid, $owned)" >&2; exit 1; }

bad=0
kills=0
for ((n = before + 1; n <= total; n++)); do
    rm -rf "$work/data"
    { strace -o /dev/null -e trace=pwrite64 -e inject=pwrite64:signal=KILL:when="$n" \
        "$exe" "${run[@]}" --data-dir "$work/data" >/dev/null 2>&1; } 2>/dev/null || true
    kills=$((kills + 1))
    read -r coins car < <(stored "$work/data")
    if [[ "$car" == 1 && "$coins" == 998999 ]] || [[ "$car" == 0 && "$coins" == 999999 ]]; then
        continue
    fi
    echo "purchase_safety.sh: killed at database write $n: $coins coins, car owned: $car" >&2
    bad=$((bad + 1))
done
echo "purchase_safety.sh: $kills kills at database writes $((before + 1))..$total, $bad left a half purchase"
[[ "$bad" -eq 0 ]]
