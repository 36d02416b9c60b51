#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and starts the game; arguments go to vorland. Only the
# game itself is built (not the tests or benchmarks), and a build already there is reused.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh --target vorland >&2
exec ./build/vorland "$@"
