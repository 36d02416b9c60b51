#!/usr/bin/env bash
# Soak of the saves against a data folder that misbehaves: two copies of the game on one folder,
# a read-only folder, a full disk (at start and during the run), the database removed during the
# run, another process holding a write lock (during the run, and while the game quits), an
# exclusive lock at start, and a database cut at 8 KiB. Each case starts from a stored wallet,
# plays a highway run that crashes (its coins are credited at the crash), repairs the fault where
# there is one, and checks the stored wallet: no coin lost, none counted twice.
#
# Then the game services' scores: the services gallery submits ten scores and unlocks an
# achievement under another process's write lock (during the run, and while the game quits), on
# a read-only folder, and with the database removed between two batches of submits. Each case
# checks the best score and the unlock stored, and that every submit was answered, none dropped.
#
# The runs pause at their start (the pause button) and resume after a few seconds, so a fault can
# be made while the game runs and before its credit. Where the fault is repaired during the run,
# the game is killed with SIGKILL once it logs that it saved the kept changes: the retry, not the
# quit, saved them.
#
# A full disk is a small tmpfs where the machine allows mounting one, else a file-size limit on
# the game's process (prlimit); a read-only folder is a read-only bind mount as root, else a
# folder without write permission.
# Usage: scripts/save_faults.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
exe="$(realpath "${1:-build}/vorland")"
work="$(mktemp -d)"
mounts=()
children=()
cleanup() {
    for p in "${children[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null || true; done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap '' XFSZ  # a file-size limit makes writes fail instead of killing the game

resume_frame=3000000
frames=$((resume_frame + 40000))
cat > "$work/pause.jsonl" <<EOF
{"frame": 2, "pointer": "down", "at": "pauseIngame"}
{"frame": 3, "pointer": "up", "at": "pauseIngame"}
{"frame": $resume_frame, "pointer": "down", "at": "resume"}
{"frame": $((resume_frame + 1)), "pointer": "up", "at": "resume"}
EOF

py_json='import json,sys; d=json.load(open(sys.argv[1]))'

coins_of() {  # the coins a run of this seed collects: the same seed replays the same run
    local probe="$work/probe-$1"
    "$exe" --headless --scene highWayGameplay --seed "$1" --frames "$frames" --script "$work/pause.jsonl" \
        --data-dir "$probe" --dump "$probe.json" >/dev/null
    python3 -c "$py_json"'; print(next(o["text"] for o in d["objects"] if o["name"]=="CoinsText"))' "$probe.json"
}

stored() {  # the stored wallet as the game reads it at start
    "$exe" --headless --scene highWayGameplay --frames 0 --data-dir "$1" --dump "$work/stored.json" >/dev/null
    python3 -c "$py_json"'; print(d["settings"].get("TotalCoins", 0))' "$work/stored.json"
}

make_wallet() {  # a data folder whose stored wallet holds $2 coins
    mkdir -p "$1"
    "$exe" --headless --scene highWayGameplay --frames 0 --data-dir "$1" >/dev/null
    python3 - "$1/settings.db" "$2" <<'EOF'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("INSERT INTO int_values(key, value) VALUES('TotalCoins', ?) "
          "ON CONFLICT(key) DO UPDATE SET value = excluded.value", (int(sys.argv[2]),))
c.commit()
c.close()
EOF
}

start_run() {  # start_run DIR SEED OUT [PREFIX...]: a paused run in the background; sets $pid
    local dir="$1" seed="$2" out="$3" to="$3"
    shift 3
    if (($# > 0)); then
        # Through a pipe: a file-size limit on the game would stop its output file too.
        to="$out.pipe"
        mkfifo "$to"
        cat "$to" >"$out" &
        children+=("$!")
    fi
    "$@" "$exe" --headless --scene highWayGameplay --seed "$seed" --frames "$frames" --script "$work/pause.jsonl" \
        --data-dir "$dir" >"$to" 2>&1 &
    pid=$!
    children+=("$pid")
}

wait_line() {  # wait_line FILE TEXT: until the game logged a line containing TEXT (60 s at most)
    local i
    for ((i = 0; i < 6000; i++)); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.01
    done
    echo "timed out waiting for '$2' in $1" >&2
    return 1
}

wait_started() {  # until the game has its database open
    local i
    for ((i = 0; i < 3000; i++)); do
        ls -l "/proc/$1/fd" 2>/dev/null | grep -q "settings.db" && return 0
        sleep 0.01
    done
    return 0  # a game that cannot open it at all goes on in memory
}

finish() {  # kill the game: what is on disk now is what the retry saved
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

small_disk() {  # mounts a 512 KiB tmpfs at $1; false when the machine does not allow it
    mkdir -p "$1"
    mount -t tmpfs -o size=512k tmpfs "$1" 2>/dev/null || return 1
    mounts+=("$1")
}

fill_disk() {  # fills the file system of folder $1 to the last byte
    dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null || true
    dd if=/dev/zero of="$1/filler2" bs=1 2>/dev/null || true
}

results=()
failures=0
check() {  # check CASE DIR EXPECTED [OUT]: the stored wallet, and the store's lines of the run
    local got
    got=$(stored "$2")
    if [[ "$got" == "$3" ]]; then
        results+=("$(printf '%-34s %8s %8s  ok' "$1" "$3" "$got")")
        printf '%s\n' "$1" >>"$work/lines"
    else
        results+=("$(printf '%-34s %8s %8s  LOST OR DOUBLED' "$1" "$3" "$got")")
        printf '%s (FAILED)\n' "$1" >>"$work/lines"
        failures=$((failures + 1))
    fi
    if [[ -n "${4:-}" ]]; then grep -h "^settings: " "$4" | sed "s|$work/||g; s/^/    /" >>"$work/lines" || true; fi
}

W=2000
root=false
[[ "$(id -u)" == 0 ]] && root=true

# The coins of every seed used, found side by side.
seed=7
for s in 7 102 103 104 105 106 107 108 109 110 111; do coins_of "$s" >"$work/coins-$s" & done
wait
c=$(cat "$work/coins-$seed")

# 1. Two copies of the game on one folder, five times: both credit at about the same moment.
for i in 1 2 3 4 5; do
    a=$((100 + 2 * i)) b=$((101 + 2 * i))
    ca=$(cat "$work/coins-$a") cb=$(cat "$work/coins-$b")
    dir="$work/two-$i"
    make_wallet "$dir" "$W"
    start_run "$dir" "$a" "$work/two-$i-a.out"
    pa=$pid
    start_run "$dir" "$b" "$work/two-$i-b.out"
    pb=$pid
    wait "$pa" "$pb"
    check "two copies on one folder ($i)" "$dir" $((W + ca + cb)) <(cat "$work/two-$i-a.out" "$work/two-$i-b.out")
done

# 2. A read-only folder at start: the balance is read, the credit kept, and written once the
#    folder can be written again.
dir="$work/readonly"
make_wallet "$dir" "$W"
if $root; then
    mount --bind "$dir" "$dir" && mounts+=("$dir") && mount -o remount,bind,ro "$dir"
    make_rw() { mount -o remount,bind,rw "$dir"; }
else
    chmod a-w "$dir" "$dir"/*
    make_rw() { chmod u+w "$dir" "$dir"/*; }
fi
start_run "$dir" "$seed" "$work/readonly.out"
wait_line "$work/readonly.out" "traffic collision detected"
make_rw
wait_line "$work/readonly.out" "saved the kept changes"
finish "$pid"
check "read-only folder" "$dir" $((W + c)) "$work/readonly.out"

# 3 and 4. The disk full at start, and filling during the run.
for when in start run; do
    dir="$work/full-$when"
    if small_disk "$dir"; then
        make_wallet "$dir" "$W"
        [[ "$when" == start ]] && fill_disk "$dir"
        start_run "$dir" "$seed" "$work/full-$when.out"
        if [[ "$when" == run ]]; then
            wait_started "$pid"
            fill_disk "$dir"
        fi
        wait_line "$work/full-$when.out" "traffic collision detected"
        wait_line "$work/full-$when.out" "cannot "
        rm -f "$dir/filler" "$dir/filler2"
        how="tmpfs"
    else
        make_wallet "$dir" "$W"
        # Soft limits only: raising a soft limit back to the hard one needs no privilege.
        limit=$([[ "$when" == start ]] && echo 0 || echo unlimited)
        start_run "$dir" "$seed" "$work/full-$when.out" prlimit --fsize="$limit:unlimited"
        if [[ "$when" == run ]]; then
            wait_started "$pid"
            prlimit --pid "$pid" --fsize=1:unlimited
        fi
        wait_line "$work/full-$when.out" "traffic collision detected"
        wait_line "$work/full-$when.out" "cannot "
        prlimit --pid "$pid" --fsize=unlimited:unlimited
        how="file-size limit"
    fi
    wait_line "$work/full-$when.out" "saved the kept changes"
    finish "$pid"
    check "disk full at $when ($how)" "$dir" $((W + c)) "$work/full-$when.out"
done

# 5. The database removed while the game runs, before the credit.
dir="$work/removed"
make_wallet "$dir" "$W"
start_run "$dir" "$seed" "$work/removed.out"
wait_started "$pid"
rm -f "$dir"/settings.db*
wait_line "$work/removed.out" "traffic collision detected"
wait_line "$work/removed.out" "was removed or replaced"
sleep 0.2
finish "$pid"
check "database removed during the run" "$dir" $((W + c)) "$work/removed.out"

# 6. Another process holds the write lock over the credit, then lets go.
lock_db() {  # lock_db DB SECONDS [exclusive]: holds a lock on DB in the background; sets $locker
    python3 - "$@" <<'EOF' &
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
if len(sys.argv) > 3:
    c.execute("PRAGMA locking_mode=EXCLUSIVE")
    c.execute("BEGIN EXCLUSIVE")
    c.execute("UPDATE int_values SET value = value WHERE key = 'TotalCoins'")
else:
    c.execute("BEGIN IMMEDIATE")
open(sys.argv[1] + ".locked", "w").close()
time.sleep(float(sys.argv[2]))
c.execute("COMMIT")
c.close()
EOF
    locker=$!
    children+=("$locker")
    local i
    for ((i = 0; i < 500; i++)); do [[ -e "$1.locked" ]] && break; sleep 0.01; done
    rm -f "$1.locked"
}
dir="$work/locked"
make_wallet "$dir" "$W"
lock_db "$dir/settings.db" 600
start_run "$dir" "$seed" "$work/locked.out"
wait_line "$work/locked.out" "traffic collision detected"
wait_line "$work/locked.out" "cannot save to"
kill "$locker"
wait_line "$work/locked.out" "saved the kept changes"
finish "$pid"
check "write lock held over the credit" "$dir" $((W + c)) "$work/locked.out"

# 7. The lock is still held when the run ends: the game waits for it at quit.
dir="$work/locked-quit"
make_wallet "$dir" "$W"
lock_db "$dir/settings.db" 600
"$exe" --headless --scene highWayGameplay --seed "$seed" --frames 4000 --data-dir "$dir" >"$work/locked-quit.out" 2>&1 &
pid=$!
children+=("$pid")
wait_line "$work/locked-quit.out" "cannot save to"
sleep 1  # the 4,000 frames are over: the game is waiting at quit
kill "$locker"
wait "$pid"
check "write lock held until the quit" "$dir" $((W + c)) "$work/locked-quit.out"

# 8. An exclusive lock at start, held longer than any wait at start would be: the game reads the
#    file as it lies and saves once the lock clears.
dir="$work/exclusive"
make_wallet "$dir" "$W"
lock_db "$dir/settings.db" 3 exclusive
start_run "$dir" "$seed" "$work/exclusive.out"
wait_line "$work/exclusive.out" "traffic collision detected"
wait_line "$work/exclusive.out" "saved the kept changes"
finish "$pid"
check "exclusive lock at start" "$dir" $((W + c)) "$work/exclusive.out"

# 9. The database cut at 8 KiB: the wallet's row is salvaged into the new database.
dir="$work/truncated"
make_wallet "$dir" "$W"
truncate -s 8192 "$dir/settings.db"
start_run "$dir" "$seed" "$work/truncated.out"
wait "$pid"
check "database cut at 8 KiB" "$dir" $((W + c)) "$work/truncated.out"

# The game services. The gallery signs in, submits 1000, 1250, ... 3250 to "Leaderboard ID" and
# unlocks gallery.first.unlock; with a second batch (some seconds later), 3500 ... 5750 as well.
gallery_frames=400000000
gallery_script() {  # gallery_script FILE [SECOND_BATCH_FRAME]
    local k f
    {
        echo '{"frame": 5, "pointer": "down", "at": "SignIn"}'
        echo '{"frame": 6, "pointer": "up", "at": "SignIn"}'
        for ((k = 0; k < 10; k++)); do
            f=$((100 + 30 * k))
            echo "{\"frame\": $f, \"pointer\": \"down\", \"at\": \"SubmitScore\"}"
            echo "{\"frame\": $((f + 1)), \"pointer\": \"up\", \"at\": \"SubmitScore\"}"
        done
        echo '{"frame": 420, "pointer": "down", "at": "UnlockAchievement"}'
        echo '{"frame": 421, "pointer": "up", "at": "UnlockAchievement"}'
        if [[ -n "${2:-}" ]]; then
            for ((k = 0; k < 10; k++)); do
                f=$(($2 + 30 * k))
                echo "{\"frame\": $f, \"pointer\": \"down\", \"at\": \"SubmitScore\"}"
                echo "{\"frame\": $((f + 1)), \"pointer\": \"up\", \"at\": \"SubmitScore\"}"
            done
        fi
    } >"$1"
}
gallery_script "$work/gallery.jsonl"
gallery_script "$work/gallery-two.jsonl" 20000000

make_services() {  # a data folder with its settings.db (the services make their tables at the first request)
    mkdir -p "$1"
    "$exe" --headless --scene servicesGallery --frames 0 --data-dir "$1" >/dev/null
}

start_gallery() {  # start_gallery DIR SCRIPT OUT [FRAMES]: the gallery in the background; sets $pid
    "$exe" --headless --scene servicesGallery --frames "${4:-$gallery_frames}" --script "$2" --data-dir "$1" \
        >"$3" 2>&1 &
    pid=$!
    children+=("$pid")
}

answers() {  # the submits answered so far in OUT
    grep -cE "^(Score submitted successfully|Failed to submit score: )" "$1" 2>/dev/null || true
}

wait_answers() {  # wait_answers OUT N: until N submits were answered (60 s at most)
    local i
    for ((i = 0; i < 6000; i++)); do
        (($(answers "$1") >= $2)) && return 0
        sleep 0.01
    done
    echo "timed out waiting for $2 answered submits in $1" >&2
    return 1
}

check_services() {  # check_services CASE DIR EXPECTED_BEST SUBMITS OUT: the best score and the unlock stored
    local got kept dropped answered line
    got=$(python3 - "$2/settings.db" <<'EOF'
import sqlite3, sys
c = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
try:
    best = c.execute("SELECT MAX(score) FROM gs_scores WHERE leaderboard = CAST('Leaderboard ID' AS BLOB)").fetchone()[0]
    unlocked = c.execute("SELECT COUNT(*) FROM gs_achievements "
                         "WHERE achievement = CAST('gallery.first.unlock' AS BLOB)").fetchone()[0]
except sqlite3.Error:
    best, unlocked = None, 0
print(f"{best if best is not None else 'none'}/{unlocked}")
EOF
)
    answered=$(answers "$5")
    kept=$(grep -c "^Failed to submit score: Kept on this device" "$5" || true)
    dropped=$(grep "^Failed to submit score: " "$5" | grep -vc "Kept on this device" || true)
    line=$(printf '%-34s %8s %8s  %s of %s answered, %s kept, %s dropped' "$1" "$3/1" "$got" "$answered" "$4" \
        "$kept" "$dropped")
    if [[ "$got" == "$3/1" && "$dropped" == 0 && "$answered" == "$4" ]]; then
        results+=("$line  ok")
        printf '%s\n' "$1" >>"$work/lines"
    else
        results+=("$line  LOST OR DROPPED")
        printf '%s (FAILED)\n' "$1" >>"$work/lines"
        failures=$((failures + 1))
    fi
    grep -h "^game services: " "$5" | sed "s|$work/||g; s/^/    /" >>"$work/lines" || true
}

# 10. Another process holds the write lock from before the first request (which makes the
#     tables) over the ten submits, then lets go.
dir="$work/services-locked"
make_services "$dir"
lock_db "$dir/settings.db" 600
start_gallery "$dir" "$work/gallery.jsonl" "$work/services-locked.out"
wait_answers "$work/services-locked.out" 10
wait_line "$work/services-locked.out" "nlocked"
kill "$locker"
wait_line "$work/services-locked.out" "game services: saved the kept"
finish "$pid"
check_services "services: write lock over submits" "$dir" 3250 10 "$work/services-locked.out"

# 11. The lock is still held when the run ends: the game waits for it at quit.
dir="$work/services-locked-quit"
make_services "$dir"
lock_db "$dir/settings.db" 600
start_gallery "$dir" "$work/gallery.jsonl" "$work/services-locked-quit.out" 2000
wait_answers "$work/services-locked-quit.out" 10
sleep 1  # the 2,000 frames are over: the game is waiting at quit
kill "$locker"
wait "$pid"
check_services "services: lock held until the quit" "$dir" 3250 10 "$work/services-locked-quit.out"

# 12. A read-only folder: the scores are kept, and written once the folder can be written.
dir="$work/services-readonly"
make_services "$dir"
if $root; then
    mount --bind "$dir" "$dir" && mounts+=("$dir") && mount -o remount,bind,ro "$dir"
    make_rw() { mount -o remount,bind,rw "$dir"; }
else
    chmod a-w "$dir" "$dir"/*
    make_rw() { chmod u+w "$dir" "$dir"/*; }
fi
start_gallery "$dir" "$work/gallery.jsonl" "$work/services-readonly.out"
wait_answers "$work/services-readonly.out" 10
wait_line "$work/services-readonly.out" "nlocked"
make_rw
wait_line "$work/services-readonly.out" "game services: saved the kept"
finish "$pid"
check_services "services: read-only folder" "$dir" 3250 10 "$work/services-readonly.out"

# 13. The database removed between two batches of submits: the first batch's scores and the
#     unlock go into the new database, and the second batch with them.
dir="$work/services-removed"
make_services "$dir"
start_gallery "$dir" "$work/gallery-two.jsonl" "$work/services-removed.out"
wait_answers "$work/services-removed.out" 10
wait_line "$work/services-removed.out" "nlocked"
rm -f "$dir"/settings.db*
wait_answers "$work/services-removed.out" 20
wait_line "$work/services-removed.out" "was removed or replaced"
sleep 0.2
finish "$pid"
check_services "services: database removed" "$dir" 5750 20 "$work/services-removed.out"

echo "what the store logged in each case:"
cat "$work/lines"
echo
printf '%-34s %8s %8s\n' "case" "expected" "stored"
printf '%s\n' "${results[@]}"
if ((failures > 0)); then
    echo "save faults: $failures of ${#results[@]} cases lost or doubled coins or lost or dropped scores" >&2
    exit 1
fi
echo "save faults: all ${#results[@]} cases kept every coin and every score"
