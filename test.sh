#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh             the whole suite (display tests under Xvfb)
#   ./test.sh --sanitize  the same, built with AddressSanitizer and UndefinedBehaviorSanitizer
#   ./test.sh --tsan      the same, built with ThreadSanitizer
# The sanitizer trees leave the benchmarks out: nothing runs them there.
# Extra arguments after -- go to ctest (for example: ./test.sh -- -L network).
#
# The display tests run under an Xvfb of the suite's own (scripts/with-xvfb.sh, started with
# -noreset) unless DISPLAY names one already. Under CI, told by the environment variable CI being
# set (to any value; CI runs .ci/run with CI=true), the suite always starts its own Xvfb and an
# inherited DISPLAY is not used.
set -euo pipefail
cd "$(dirname "$0")"

build=build
cmake_args=()
ctest_args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --sanitize) build=build-asan; cmake_args+=(-DVELMOR_SANITIZE=ON -DVELMOR_BENCH=OFF) ;;
    --tsan) build=build-tsan; cmake_args+=(-DVELMOR_TSAN=ON -DVELMOR_BENCH=OFF) ;;
    --) shift; ctest_args+=("$@"); break ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

./scripts/setup.sh
./scripts/build.sh "$build" "${cmake_args[@]}"

export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8
# A refused huge allocation gives null, as the plain allocator does, rather than ending the test.
# The sanitizer runtime misreads the bounds of a dynamic TLS block that the main thread holds for
# a library loaded later (Mesa's driver), and the leak check at exit then crashes in its tracer
# ("Tracer caught signal 11"): it is not asked to follow __tls_get_addr. The leak check still
# scans every thread's static TLS, which holds all of our own thread-local data.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$PWD/tests/tsan.supp}
jobs=$(nproc)
run=(ctest --test-dir "$build" --output-on-failure -j "$jobs" "${ctest_args[@]}")
if [[ -n "${CI+set}" ]]; then
  ./scripts/with-xvfb.sh "${run[@]}"
elif [[ -z "${DISPLAY:-}" ]] && command -v Xvfb >/dev/null; then
  ./scripts/with-xvfb.sh "${run[@]}"
else
  "${run[@]}"
fi
