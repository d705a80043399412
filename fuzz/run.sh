#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a given time.
#
#   bash fuzz/run.sh [seconds per target] [target ...]
#
# Default: 30 seconds, every target. VANTOR_FUZZ_JOBS targets run at once
# (default 2), VANTOR_FUZZ_BUILD_DIR is the build folder (default build-fuzz).
# An input over 1 s or 512 MB counts as a fault, as does a crash or a leak.
# The corpus grows in the build folder; fuzz/corpus keeps the seeds only.
# A fault leaves its input under <build>/artifacts/<target>/ (named in the
# output) and fails the run, as does a target stopped from outside. Fix the
# code, then check the input in as fuzz/regressions/<target>/<name>;
# tests/Fuzz replays it in the normal build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
shift || true
build="${VANTOR_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${VANTOR_FUZZ_JOBS:-2}"
# Every target of the one list, fuzz/FuzzTargets.h.
mapfile -t all < <(sed -n 's/^VANTOR_FUZZ_TARGET(\([a-z_]*\),.*/\1/p' "$root/fuzz/FuzzTargets.h")
((${#all[@]})) || { echo "run.sh: no targets in fuzz/FuzzTargets.h" >&2; exit 1; }
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

# A smaller quarantine keeps the resident size a measure of the code, not of ASan.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:quarantine_size_mb=64"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

# A design project names device addresses and the reader opens some streams at
# once: where we may, the targets get a network of their own (loopback only).
isolate=()
if unshare -n true 2>/dev/null; then
  isolate=(unshare -n)
fi

run_target() {
  local name="$1"
  local work="$build/corpus/$name" artifacts="$build/artifacts/$name"
  mkdir -p "$work" "$artifacts"
  local options=(-max_total_time="$seconds" -timeout=1 -rss_limit_mb=512 -print_final_stats=1
    -artifact_prefix="$artifacts/")
  [[ -f "$root/fuzz/dict/$name.dict" ]] && options+=(-dict="$root/fuzz/dict/$name.dict")
  local log="$build/$name.log" status=0
  "${isolate[@]}" "$build/fuzz_$name" "${options[@]}" "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1 ||
    status=$?
  if ((status == 0)); then
    echo "fuzz $name: clean, $(grep -h 'stat::number_of_executed_units' "$log" | awk '{print $2}') inputs"
    return 0
  fi
  # libFuzzer names the input it wrote; without one nothing was found.
  local input
  input="$(sed -n 's/^.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)"
  if [[ -n "$input" && -f "$input" ]]; then
    echo "fuzz $name: FAULT (status $status, log $log, input $input)"
    grep -h -m3 -E "ERROR: |SUMMARY: " "$log" || true
  elif grep -q 'libFuzzer: run interrupted' "$log"; then
    echo "fuzz $name: INTERRUPTED from outside (SIGINT or SIGTERM) before its ${seconds} s were up," \
      "status $status; no fault found, no input written (log $log)"
  elif ((status > 128)); then
    echo "fuzz $name: KILLED by SIG$(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128)))" \
      "(status $status), from outside the target: by hand, a time limit or the kernel's OOM killer;" \
      "no input written (log $log)"
  else
    echo "fuzz $name: FAILED with status $status and no input written (log $log)"
    grep -h -m3 -E "ERROR: |SUMMARY: " "$log" || tail -n 3 "$log"
  fi
  return 1
}

# (Counting with running=$((...)): under set -e an arithmetic command whose
# value is 0 would end the script.)
failed=0
running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
