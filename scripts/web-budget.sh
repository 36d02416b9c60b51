#!/usr/bin/env bash
# Prints the browser game's budget figures (tests/web/budget.mjs): what is downloaded, the first
# picture, a highway run's frame rate (capped and uncapped, beside the desktop window's for the
# same scene when build/ has the window benchmark), and the wasm heap over a long autopilot run.
#
#   scripts/web-budget.sh [--minutes N]     (N minutes of autopilot for the heap; default 10)
# Builds the browser game first when build-web/ has none (scripts/web.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
[[ -f build-web/index.html ]] || scripts/web.sh
(cd tests/web && [[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error)
node tests/web/budget.mjs build-web "$@"
# The desktop window's uncapped rate for the same scene, when the window benchmark is built.
if [[ -x build/bench/window_bench ]]; then
  echo "desktop window, the same highway run (build/bench/window_bench --highway):"
  build/bench/window_bench --highway 2>&1 | grep -iE 'frames|fps' | sed 's/^/  /'
fi
