#!/usr/bin/env bash
# Installs what Vorland Highway needs on Debian 12, then configures and builds it.
#
#   scripts/setup.sh [--build-dir DIR] [--build-type TYPE] [--sanitize] [--werror] [--no-bench]
#                    [--no-install] [--target TARGET]
#
# The same choices can come from the environment: BUILD_DIR, BUILD_TYPE (default RelWithDebInfo),
# VORLAND_SANITIZE=ON, VORLAND_WERROR=ON, VORLAND_BUILD_BENCH=OFF, VORLAND_SKIP_INSTALL=1.
# Packages are installed only when one is missing (apt-get update runs once, before the
# install); sudo is used when not running as root. A build folder that is already configured
# keeps the choices it was made with unless one is given again (so the game started after the
# tests does not rebuild for other warning flags); --target builds only that target and what it
# needs (the game alone: --target vorland).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir="${BUILD_DIR:-build}"
build_type="${BUILD_TYPE:-}"
sanitize="${VORLAND_SANITIZE:-}"
werror="${VORLAND_WERROR:-}"
bench="${VORLAND_BUILD_BENCH:-}"
skip_install="${VORLAND_SKIP_INSTALL:-0}"
target=""

usage() { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; }

while [[ $# -gt 0 ]]; do
  case "$1" in
    --build-dir) [[ $# -ge 2 ]] || { echo "setup.sh: --build-dir needs a folder" >&2; exit 2; }
                 build_dir="$2"; shift 2 ;;
    --build-dir=*) build_dir="${1#*=}"; shift ;;
    --build-type) [[ $# -ge 2 ]] || { echo "setup.sh: --build-type needs a CMake build type" >&2; exit 2; }
                  build_type="$2"; shift 2 ;;
    --build-type=*) build_type="${1#*=}"; shift ;;
    --sanitize) sanitize=ON; shift ;;
    --werror) werror=ON; shift ;;
    --no-bench) bench=OFF; shift ;;
    --no-install) skip_install=1; shift ;;
    --target) [[ $# -ge 2 ]] || { echo "setup.sh: --target needs a target name" >&2; exit 2; }
              target="$2"; shift 2 ;;
    --target=*) target="${1#*=}"; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "setup.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
done

packages=(
  # libraries the game builds against
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libglm-dev libbullet-dev nlohmann-json3-dev
  libcurl4-openssl-dev libsqlite3-dev libstb-dev libcpp-httplib-dev libssl-dev zlib1g-dev
  libx11-dev libxext-dev
  fonts-dejavu-core
  # a display for window tests on machines without one
  xvfb mesa-utils
  # the catalogue test server (scripts/catalogue-server.sh) and the fuzzing of what the network sends
  nginx openssl python3 clang libclang-rt-14-dev
  # tools, tests and benchmarks
  cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev
  # the purchase's kill-at-every-write soak (fault injection)
  strace
  # the install test: Debian's validators and what CPack needs to build the Debian package
  desktop-file-utils appstream dpkg-dev file
)

installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" == "install ok installed" ]]
}

if [[ "$skip_install" != 1 ]]; then
  missing=()
  for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
  done
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "setup.sh: installing ${missing[*]}"
    sudo_cmd=()
    if [[ "$(id -u)" -ne 0 ]]; then
      command -v sudo >/dev/null || { echo "setup.sh: not root and no sudo; install: ${missing[*]}" >&2; exit 1; }
      sudo_cmd=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
  fi
fi

# Only the choices given; a new folder takes the defaults (RelWithDebInfo, everything else off
# but the benchmarks).
defines=()
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  defines+=(-G Ninja -DCMAKE_BUILD_TYPE="${build_type:-RelWithDebInfo}")
elif [[ -n "$build_type" ]]; then
  defines+=(-DCMAKE_BUILD_TYPE="$build_type")
fi
[[ -n "$sanitize" ]] && defines+=(-DVORLAND_SANITIZE="$sanitize")
[[ -n "$werror" ]] && defines+=(-DVORLAND_WERROR="$werror")
[[ -n "$bench" ]] && defines+=(-DVORLAND_BUILD_BENCH="$bench")
# A configured folder with nothing new to set is reused as it is (ninja reconfigures by itself
# when a CMake file changed).
if [[ ! -f "$build_dir/build.ninja" || ${#defines[@]} -gt 0 ]]; then
  cmake -S . -B "$build_dir" "${defines[@]}"
fi
cmake --build "$build_dir" ${target:+--target "$target"}
