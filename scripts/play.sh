#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and starts the game; arguments go to vorland.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh >&2
exec ./build/vorland "$@"
