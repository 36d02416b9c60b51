#!/usr/bin/env bash
# Builds the browser game into build-web/ with Debian's emscripten, or serves it.
#
#   scripts/web.sh [--build-dir DIR] [--deps-only] [--no-install]
#   scripts/web.sh --serve [--https] [--host ADDR] [PORT]
#                                          serves DIR (default build-web) on 127.0.0.1 (or ADDR,
#                                          e.g. 0.0.0.0 for a phone on the same network), over
#                                          HTTPS with a certificate made at start when asked
#                                          (scripts/web_server.py: content types, gzip, cache headers)
#
# What it does, each step only when needed:
#   1. installs what it needs from Debian's archive (emscripten, tcl for SQLite's amalgamation,
#      fonttools for the font subset, the header-only libraries, chromium for the browser test),
#      with apt-get, only when one is missing (sudo when not root);
#   2. gets the sources of SQLite, Bullet, SDL2, SDL2_mixer and zlib from Debian's source
#      packages through a private apt configuration under .web-deps/apt (a deb-src copy of the
#      first stanza of the system's sources; the system's apt state is not touched), and builds
#      them once with emscripten into .web-deps/<package>-<version>/, so a new source version
#      builds afresh and an old one is never rebuilt;
#   3. cuts DejaVu Sans and DejaVu Sans Bold to the characters the game draws (printable ASCII
#      and Latin-1) and configures and builds the game with emcmake into DIR: index.html,
#      index.js, index.wasm and index.data (the fonts, preloaded in one file), with the web
#      app manifest, its icons and the service worker stamped for this build.
# Nothing is downloaded from anywhere but Debian's archive. WEB_JOBS (default 5) caps the
# parallel compiles.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

build_dir="${WEB_BUILD_DIR:-build-web}"
deps_only=0
skip_install="${VORLAND_SKIP_INSTALL:-0}"
serve=0
https=0
host=127.0.0.1
port=8080
jobs="${WEB_JOBS:-5}"

usage() { sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; }

while [[ $# -gt 0 ]]; do
  case "$1" in
    --build-dir) [[ $# -ge 2 ]] || { echo "web.sh: --build-dir needs a folder" >&2; exit 2; }
                 build_dir="$2"; shift 2 ;;
    --deps-only) deps_only=1; shift ;;
    --no-install) skip_install=1; shift ;;
    --serve) serve=1; shift
             while [[ $# -gt 0 ]]; do
               case "$1" in
                 --https) https=1; shift ;;
                 --host) [[ $# -ge 2 ]] || { echo "web.sh: --host needs an address" >&2; exit 2; }
                         host="$2"; shift 2 ;;
                 *) break ;;
               esac
             done
             if [[ $# -gt 0 && "$1" =~ ^[0-9]+$ ]]; then port="$1"; shift; fi ;;
    --https) https=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "web.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
done

if [[ "$serve" == 1 ]]; then
  [[ -f "$build_dir/index.html" ]] || { echo "web.sh: no browser build in $build_dir (run scripts/web.sh first)" >&2; exit 1; }
  server_args=("$build_dir" "$port" --host "$host")
  if [[ "$https" == 1 ]]; then
    command -v openssl >/dev/null || { echo "web.sh: --https needs openssl (apt-get install openssl)" >&2; exit 1; }
    server_args+=(--https)
  fi
  exec /usr/bin/python3 "$root/scripts/web_server.py" "${server_args[@]}"
fi
[[ "$https" == 1 ]] && { echo "web.sh: --https goes with --serve" >&2; exit 2; }

# ---- 1. tools ------------------------------------------------------------------------------------
packages=(emscripten tcl fonttools fonts-dejavu-core libglm-dev nlohmann-json3-dev libstb-dev
          dpkg-dev cmake make python3 chromium)
installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" == "install ok installed" ]]
}
if [[ "$skip_install" != 1 ]]; then
  missing=()
  for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "web.sh: installing ${missing[*]}"
    sudo_cmd=()
    if [[ "$(id -u)" -ne 0 ]]; then
      command -v sudo >/dev/null || { echo "web.sh: not root and no sudo; install: ${missing[*]}" >&2; exit 1; }
      sudo_cmd=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
  fi
fi

# Debian's emscripten finds its acorn module only through NODE_PATH when node is not Debian's.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
export EM_CACHE="${EM_CACHE:-}"  # Debian's frozen library cache
command -v emcc >/dev/null || { echo "web.sh: emcc not found (apt-get install emscripten)" >&2; exit 1; }

# ---- 2. dependencies from Debian's source packages ------------------------------------------------
deps="$root/.web-deps"
apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/etc/preferences.d"

# The archive's first stanza as a deb-src source (the security suite has no sources to offer).
sources="$apt_dir/etc/sources.sources"
if [[ ! -f "$sources" ]]; then
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    awk 'BEGIN { RS = "" } NR == 1 { print; exit }' /etc/apt/sources.list.d/debian.sources |
      sed 's/^Types:.*/Types: deb-src/' > "$sources.tmp"
  else
    grep -m1 -E '^deb[[:space:]]' /etc/apt/sources.list | sed 's/^deb\([[:space:]]\)/deb-src\1/' > "$sources.tmp"
    mv "$sources.tmp" "$apt_dir/etc/sources.list"; : > "$sources.tmp"
  fi
  mv "$sources.tmp" "$sources"
fi
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/etc/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/etc"
          -o "Dir::Etc::PreferencesParts=$apt_dir/etc/preferences.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
          -o "APT::Sandbox::User=$(id -un)" -o "Debug::NoLocking=1")
[[ -f "$apt_dir/etc/sources.list" ]] || : > "$apt_dir/etc/sources.list"

source_packages=(sqlite3 bullet libsdl2 libsdl2-mixer zlib)

# The newest version of a source package the lists know, from its .dsc's name.
source_version() {
  apt-get "${apt_opts[@]}" source --print-uris "$1" 2>/dev/null |
    sed -n "s/^'[^']*' \(${1}_[^ ]*\)\.dsc .*/\1/p" | head -1 | sed "s/^${1}_//"
}

if ! ls "$apt_dir/lists/"*Sources* >/dev/null 2>&1; then
  echo "web.sh: reading the archive's source lists (private apt state in $apt_dir)"
  apt-get "${apt_opts[@]}" -qq update
fi

declare -A version
for p in "${source_packages[@]}"; do
  v="$(source_version "$p")"
  [[ -n "$v" ]] || { echo "web.sh: the archive offers no source package $p" >&2; exit 1; }
  version[$p]="$v"
done

# Unpacks a source package into .web-deps/src/<package>-<version> (once).
unpack() {
  local p="$1" v="${version[$1]}" dir="$deps/src/$1-${version[$1]}"
  if [[ ! -f "$dir/.unpacked" ]]; then
    rm -rf "$dir" "$deps/dl/$p"
    mkdir -p "$deps/dl/$p" "$deps/src"
    (cd "$deps/dl/$p" && apt-get "${apt_opts[@]}" -qq source --download-only "$p" >/dev/null)
    dpkg-source --no-check -x "$deps/dl/$p/${p}_${v#*:}.dsc" "$dir" >/dev/null
    rm -rf "$deps/dl/$p"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# Compiles the listed C or C++ files into prefix/lib/lib<name>.a, WEB_JOBS at a time:
#   archive NAME OBJDIR PREFIX COMPILER FLAGS... -- FILES...
archive() {
  local name="$1" objdir="$2" prefix="$3" compiler="$4"; shift 4
  local flags=()
  while [[ "$1" != "--" ]]; do flags+=("$1"); shift; done
  shift
  rm -rf "$objdir"; mkdir -p "$objdir" "$prefix/lib"
  printf '%s\n' "${flags[@]}" > "$objdir/flags.rsp"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'exec "$1" @"$2" -c "$3" -o "$4/$(printf %s "$3" | tr / _).o"' _ "$compiler" "$objdir/flags.rsp" {} "$objdir" ||
    { echo "web.sh: $name did not compile" >&2; return 1; }
  rm -f "$prefix/lib/lib$name.a"
  emar rcs "$prefix/lib/lib$name.a" "$objdir"/*.o
}

cflags=(-O2 -fno-exceptions)

build_sqlite() {
  local src prefix="$1"; src="$(unpack sqlite3)"
  local work="$deps/work/sqlite3"; rm -rf "$work"; mkdir -p "$work"
  # The amalgamation is made by the source's own makefile (it needs tclsh).
  (cd "$work" && "$src/configure" --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  mkdir -p "$prefix/include"
  cp "$work/sqlite3.h" "$prefix/include/"
  (cd "$work" && archive sqlite3 "$work/obj" "$prefix" emcc "${cflags[@]}" -DSQLITE_THREADSAFE=0 \
      -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 -- sqlite3.c)
}

build_bullet() {
  local src prefix="$1"; src="$(unpack bullet)"
  mkdir -p "$prefix/include"
  (cd "$src/src" && find LinearMath BulletCollision -name '*.h' -exec cp --parents {} "$prefix/include/" \; &&
     cp btBulletCollisionCommon.h "$prefix/include/" 2>/dev/null; true)
  local files=()
  mapfile -t files < <(cd "$src/src" && find LinearMath BulletCollision -name '*.cpp' | sort)
  (cd "$src/src" && archive bullet "$deps/work/bullet/obj" "$prefix" em++ "${cflags[@]}" -I. -DBT_USE_DOUBLE_PRECISION=0 -U BT_USE_DOUBLE_PRECISION -- "${files[@]}")
}

build_zlib() {
  local src prefix="$1"; src="$(unpack zlib)"
  mkdir -p "$prefix/include"
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  local files=(adler32.c compress.c crc32.c deflate.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c)
  (cd "$src" && archive z "$deps/work/zlib/obj" "$prefix" emcc "${cflags[@]}" -DHAVE_UNISTD_H -- "${files[@]}")
}

build_sdl2() {
  local src prefix="$1"; src="$(unpack libsdl2)"
  mkdir -p "$prefix/include/SDL2"
  cp "$src"/include/*.h "$prefix/include/SDL2/"
  # SDL_config.h picks the emscripten configuration by itself: its sources compile as they are,
  # with the emscripten backends of video (WebGL), audio (Web Audio), joystick (Gamepad API),
  # filesystem, power and locale, and the generic or dummy versions of the rest.
  local files=()
  mapfile -t files < <(cd "$src" && {
      ls src/*.c src/atomic/*.c src/audio/*.c src/audio/emscripten/*.c src/audio/disk/*.c src/audio/dummy/*.c \
         src/cpuinfo/*.c src/dynapi/*.c src/events/*.c src/file/*.c src/filesystem/emscripten/*.c \
         src/haptic/*.c src/haptic/dummy/*.c src/hidapi/*.c src/joystick/*.c src/joystick/emscripten/*.c \
         src/joystick/virtual/*.c src/joystick/hidapi/*.c src/libm/*.c src/loadso/dlopen/*.c src/locale/*.c \
         src/locale/emscripten/*.c src/misc/*.c src/misc/emscripten/*.c src/power/*.c src/power/emscripten/*.c \
         src/render/*.c src/render/software/*.c src/render/opengles2/*.c src/sensor/*.c src/sensor/dummy/*.c \
         src/stdlib/*.c src/thread/*.c src/thread/generic/*.c src/timer/*.c src/timer/unix/*.c \
         src/video/*.c src/video/emscripten/*.c src/video/yuv2rgb/*.c 2>/dev/null; } | sort)
  (cd "$src" && archive SDL2 "$deps/work/sdl2/obj" "$prefix" emcc "${cflags[@]}" -Iinclude -Isrc -Wno-everything -- "${files[@]}")
}

build_sdl2_mixer() {
  local src prefix="$1"; src="$(unpack libsdl2-mixer)"
  local sdl="$deps/libsdl2-${version[libsdl2]}"
  mkdir -p "$prefix/include/SDL2"
  cp "$src/include/SDL_mixer.h" "$prefix/include/SDL2/"
  local files=()
  # The game plays clips it makes itself: the mixer with its WAV reader, no other codec.
  mapfile -t files < <(cd "$src" && ls src/*.c src/codecs/*.c | sort)
  (cd "$src" && archive SDL2_mixer "$deps/work/sdl2_mixer/obj" "$prefix" emcc "${cflags[@]}" -Iinclude -Isrc -Isrc/codecs \
      -I"$sdl/include/SDL2" -DMUSIC_WAV -Wno-everything -- "${files[@]}")
}

# stb's implementations (Debian's libstb.so carries them on the desktop): image, image writer and
# truetype, from libstb-dev's headers.
build_stb() {
  local prefix="$1" work="$deps/work/stb"
  rm -rf "$work"; mkdir -p "$work" "$prefix/include"
  cp /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h /usr/include/stb/stb_truetype.h "$prefix/include/"
  cat > "$work/stb.c" <<'C'
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_image.h"
#include "stb_image_write.h"
#include "stb_truetype.h"
C
  (cd "$work" && archive stb "$work/obj" "$prefix" emcc "${cflags[@]}" -I"$prefix/include" -- stb.c)
}

# Header-only libraries: a private copy, so /usr/include is never on emscripten's include path.
build_headers() {
  local prefix="$1"
  mkdir -p "$prefix/include"
  cp -r /usr/include/glm "$prefix/include/"
  cp -r /usr/include/nlohmann "$prefix/include/"
}

stb_version="$(dpkg-query -W -f='${Version}' libstb-dev 2>/dev/null || echo unknown)"
headers_version="$(dpkg-query -W -f='${Version}' libglm-dev)+$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)"
emcc_version="$(emcc -dumpversion 2>/dev/null || echo unknown)"

declare -A prefix_of
built_any=0
build_dep() {
  local name="$1" ver="$2" fn="$3"
  # The compiler's version is part of the key: objects of another emscripten do not link.
  local prefix="$deps/$name-${ver//[:~]/_}-em$emcc_version"
  prefix_of[$name]="$prefix"
  if [[ ! -f "$prefix/.built" ]]; then
    echo "web.sh: building $name $ver with emscripten"
    rm -rf "$prefix"
    local t0=$SECONDS
    "$fn" "$prefix"
    touch "$prefix/.built"
    echo "web.sh: $name built in $((SECONDS - t0)) s"
    built_any=1
  fi
}

t_deps=$SECONDS
build_dep sqlite3 "${version[sqlite3]}" build_sqlite
build_dep bullet "${version[bullet]}" build_bullet
build_dep zlib "${version[zlib]}" build_zlib
build_dep libsdl2 "${version[libsdl2]}" build_sdl2
version[libsdl2]="${version[libsdl2]//[:~]/_}-em$emcc_version"
build_dep libsdl2-mixer "${version[libsdl2-mixer]}" build_sdl2_mixer
build_dep stb "$stb_version" build_stb
build_dep headers "$headers_version" build_headers
[[ "$built_any" == 1 ]] && echo "web.sh: dependencies built in $((SECONDS - t_deps)) s"

deps_file="$deps/deps.cmake"
{
  echo "# Written by scripts/web.sh: the dependencies built with emscripten."
  for n in sqlite3 bullet zlib libsdl2 libsdl2-mixer stb headers; do
    echo "set(VORLAND_WEB_DEP_$(echo "$n" | tr 'a-z-' 'A-Z_') \"${prefix_of[$n]}\")"
  done
} > "$deps_file"

[[ "$deps_only" == 1 ]] && exit 0

# ---- 3. fonts and the game -----------------------------------------------------------------------
fonts="$deps/fonts-$(dpkg-query -W -f='${Version}' fonts-dejavu-core)"
if [[ ! -f "$fonts/.built" ]]; then
  rm -rf "$fonts"; mkdir -p "$fonts"
  for f in DejaVuSans DejaVuSans-Bold; do
    # The glyphs the renderer's atlas holds: U+0020..U+007E and U+00A0..U+00FF.
    pyftsubset "/usr/share/fonts/truetype/dejavu/$f.ttf" --unicodes="U+0020-007E,U+00A0-00FF" \
      --layout-features='*' --output-file="$fonts/$f.ttf"
  done
  touch "$fonts/.built"
fi

mkdir -p "$build_dir"
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  emcmake cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVORLAND_BUILD_TESTS=OFF \
    -DVORLAND_BUILD_BENCH=OFF -DVORLAND_WEB_DEPS_FILE="$deps_file" -DVORLAND_WEB_FONTS="$fonts" \
    -DVORLAND_WERROR="${VORLAND_WERROR:-OFF}" >/dev/null
else
  cmake -S . -B "$build_dir" -DVORLAND_WEB_DEPS_FILE="$deps_file" -DVORLAND_WEB_FONTS="$fonts" >/dev/null
fi
cmake --build "$build_dir" -j "$jobs"
echo "web.sh: the browser game is in $build_dir (scripts/web.sh --serve to play it)"
