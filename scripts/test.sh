#!/usr/bin/env bash
# Sets everything up and runs the whole test suite twice: a normal build (build/), then an
# AddressSanitizer + UBSan build (build-sanitize/, unoptimised: it builds in half the time and the
# tests stay fast); between them the browser game is built (build-web/) and tested in Chromium. With CI=true warnings are errors. BUILD_DIR and SANITIZE_BUILD_DIR choose other
# folders. Leak reports of outside libraries can be silenced in tests/lsan.supp (LeakSanitizer
# suppressions), used when that file exists.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir="${BUILD_DIR:-build}"
sanitize_dir="${SANITIZE_BUILD_DIR:-build-sanitize}"
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
jobs="$(nproc)"

echo "== build ($build_dir)"
VORLAND_WERROR="$werror" scripts/setup.sh --build-dir "$build_dir"
echo "== tests ($build_dir)"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"

# The browser game: built with Debian's emscripten into build-web/ (its dependencies come from
# Debian's source packages and are built once, cached in .web-deps/), then played in Debian's
# headless Chromium by puppeteer-core at the version tests/web/package-lock.json locks.
web_dir="${WEB_BUILD_DIR:-build-web}"
echo "== browser game ($web_dir)"
VORLAND_WERROR="$werror" WEB_BUILD_DIR="$web_dir" scripts/web.sh
echo "== browser tests ($web_dir)"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
VORLAND_EXE="$PWD/$build_dir/vorland" node tests/web/web_test.mjs "$web_dir"
node tests/web/phone_test.mjs "$web_dir"
node tests/web/offline_test.mjs "$web_dir"

echo "== build with AddressSanitizer and UBSan ($sanitize_dir)"
VORLAND_WERROR="$werror" scripts/setup.sh --build-dir "$sanitize_dir" --build-type Debug --sanitize \
  --no-bench --no-install
echo "== tests with AddressSanitizer and UBSan ($sanitize_dir)"
if [[ -f tests/lsan.supp && -z "${LSAN_OPTIONS:-}" ]]; then
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
fi
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  ctest --test-dir "$sanitize_dir" --output-on-failure -j "$jobs"

# The ads and game-services handlers may arrive on other threads: those tests also run under
# ThreadSanitizer.
tsan_dir="${TSAN_BUILD_DIR:-build-tsan}"
echo "== ThreadSanitizer: the ads and game-services handler threads ($tsan_dir)"
cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLAND_TSAN=ON -DVORLAND_WERROR="$werror" \
  -DVORLAND_BUILD_BENCH=OFF >/dev/null
ninja -C "$tsan_dir" tests/services_tests
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" ctest --test-dir "$tsan_dir" --output-on-failure -R '^(AdsThreads|GameServicesThreads|ManagerThreads)\.'

# What the network sends is read by the reply reader and the icon decoder: each libFuzzer target
# runs for a few seconds from its committed corpus (clang, AddressSanitizer + UBSan).
echo "== fuzzing the reply reader and the icon decoder (${FUZZ_SECONDS:-5} s each)"
scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
