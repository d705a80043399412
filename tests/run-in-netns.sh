#!/usr/bin/env bash
# Runs one test program for CTest and decides how it ended.
#   run-in-netns.sh PROGRAM [ARGS...]
#
# The network: a namespace of its own, with only its own loopback, so fixed
# ports (port 80 of 127.0.0.84, the simulators' 10055 and 49494) never meet
# another test or another run on the same machine. `unshare -rn` maps the
# caller to root inside a user namespace of its own and needs no privilege;
# where user namespaces are refused (many containers, a chroot) root still
# gets a network namespace with `unshare -n`. Without either the test runs on
# the shared loopback: the tests that bind the same fixed port then hold the
# same CTest RESOURCE_LOCK (declared in their tst_<name>.cmake), so one run
# never starts two of them at once, but a second run or another program on
# the machine holding such a port still makes them fail.
#
# The result:
# - a failure fails the test, whatever else it printed: a status other than
#   0 or a "FAIL!  :" line;
# - a skip fails the test unless it matches VANTOR_TEST_EXPECTED_SKIP (an
#   extended regular expression, from the test's tst_<name>.cmake); a test
#   whose every skip was expected and that failed nothing ends with
#   SkipStatus, which CTest shows as "Skipped"; an expression that grep -E
#   refuses fails the test, skip or not;
# - a test killed by a signal (a crash) is told as such;
# - a sanitizer report of any process the test started (the simulator, a
#   tool) fails it: the sanitizers write their reports into a folder of this
#   run, which is checked when the program has ended.
set -u

readonly SkipStatus=77

isolate=()
if unshare -rn true 2>/dev/null; then
    isolate=(unshare -rn)
elif unshare -n true 2>/dev/null; then
    isolate=(unshare -n)
else
    echo "run-in-netns.sh: no network namespace here (unshare -rn and unshare -n are refused): running" \
        "on the shared loopback. Tests that bind the same fixed port are kept apart by their" \
        "RESOURCE_LOCK within this ctest run; another program or run that holds such a port makes them fail." >&2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vantor-test.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/sanitizer"
for options in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    export "$options=${!options:+${!options}:}log_path=$work/sanitizer/report"
done

if ((${#isolate[@]})); then
    "${isolate[@]}" sh -c 'ip link set lo up && exec "$0" "$@"' "$@" 2>&1 | tee "$work/output"
else
    "$@" 2>&1 | tee "$work/output"
fi
status=${PIPESTATUS[0]}

say() { echo "run-in-netns.sh: $*"; }

failed=0
if ((status > 128 && status < 160)); then
    say "the test crashed: killed by signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null || echo "?"))"
    failed=1
elif [ "$status" != 0 ]; then
    say "the test ended with status $status"
    failed=1
fi
if grep -q '^FAIL!  : ' "$work/output"; then
    say "the test reported a failure"
    failed=1
fi

sanitizer_error='ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error: |SUMMARY: '
for report in "$work"/sanitizer/report*; do
    [ -s "$report" ] || continue
    echo "--- sanitizer output of process ${report##*.} (this test or a program it started):"
    cat "$report"
    if grep -E -q "$sanitizer_error" "$report"; then
        say "a process of this test (pid ${report##*.}) has a sanitizer report"
        failed=1
    fi
done

skips="$(grep '^SKIP   : ' "$work/output")"
unexpected="$skips"
if [ -n "${VANTOR_TEST_EXPECTED_SKIP:-}" ]; then
    # grep's status 2 is an expression it refuses (1 is only "no match").
    grep -E -q -e "$VANTOR_TEST_EXPECTED_SKIP" </dev/null 2>"$work/pattern"
    if [ $? = 2 ]; then
        say "VANTOR_TEST_EXPECTED_SKIP is not a valid extended regular expression:" \
            "$VANTOR_TEST_EXPECTED_SKIP ($(cat "$work/pattern"))"
        failed=1
    elif [ -n "$skips" ]; then
        unexpected="$(grep -E -v -e "$VANTOR_TEST_EXPECTED_SKIP" <<<"$skips")"
    fi
fi
if [ -n "$unexpected" ]; then
    say "a skip not declared expected (VANTOR_TEST_EXPECTED_SKIP in the test's tst_<name>.cmake):"
    echo "$unexpected"
    failed=1
fi

if [ "$failed" = 1 ]; then
    # (Never the skip status, which CTest would show as "Skipped".)
    [ "$status" != 0 ] && [ "$status" != "$SkipStatus" ] && exit "$status"
    exit 1
fi
[ -n "$skips" ] && exit "$SkipStatus"
exit 0
