#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
build="${VANTOR_TEST_BUILD_DIR:-$root/build-test}"
jobs="$(nproc)"
# A compiler cache, where there is one, makes a second run cheap.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  # The tests use a precompiled header: ccache caches them only with these.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  # Paths below the clone's parent folder are hashed relative to the build
  # folder, and the build folder itself is not hashed: a fresh clone in
  # another folder finds what an earlier one compiled (its build folder
  # inside the clone, as by default).
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
fi
# A compiler or linker warning is an error of the compiler itself
# (VANTOR_WERROR: -Werror, --fatal-warnings), so a second run in the same
# folder fails on it as the first did.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVANTOR_SANITIZE=ON \
  -DVANTOR_BUILD_TESTS=ON -DVANTOR_WERROR=ON
cmake --build "$build" --parallel "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# No tests found is an error. tests/run-in-netns.sh runs each test in a
# network namespace of its own where the machine allows one and fails it on
# a failure, a skip not declared expected, or a sanitizer report of any
# process it started. The tests see every font of this machine: with
# fonts-urw-base35 (in the package list) "Helvetica" is drawn with Nimbus Sans.
echo "tools/test.sh: every font of this machine; \"Helvetica\" is drawn with $(fc-match -f '%{family[0]}' Helvetica)"
ctest --output-on-failure --parallel "$jobs" --timeout 300 --no-tests=error
# The tests that look at pictures, text sizes or positions (label "fonts")
# once more with the DejaVu fonts alone, as on a minimal machine, where
# DejaVu Sans draws "Helvetica".
bash "$root/tools/dejavu-only-fonts.sh" "$build/dejavu-only-fonts"
FONTCONFIG_FILE="$build/dejavu-only-fonts/fonts.conf" \
  ctest --output-on-failure --parallel "$jobs" --timeout 300 --no-tests=error -L '^fonts$'
# Then every fuzz target for a short while (VANTOR_FUZZ_SECONDS each, 0 skips).
fuzz_seconds="${VANTOR_FUZZ_SECONDS:-20}"
if ((fuzz_seconds > 0)); then
  VANTOR_FUZZ_BUILD_DIR="${VANTOR_FUZZ_BUILD_DIR:-$build-fuzz}" VANTOR_FUZZ_JOBS="$jobs" \
    bash "$root/fuzz/run.sh" "$fuzz_seconds"
fi
# The benchmark's smoke run: a small panel through every measurement.
bash "$root/bench/run.sh" --smoke --build "$build" --no-build
