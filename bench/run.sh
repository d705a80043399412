#!/usr/bin/env bash
# Measures Vantor Remote on generated panels against bare baselines and
# prints one table. See "Benchmark" in the README.
#
#   bench/run.sh [--sizes 500,1000,2000] [--devices 10,20,40]
#                [--repeats 3] [--idle-seconds 60] [--idle-repeats 1]
#                [--presses 60] [--drags 40] [--focus N/D] [--poll-seconds 30]
#                [--build DIR] [--no-build] [--work DIR] [--smoke]
#
# Every combination of size (controls) and device count gets an archive from
# vantor-benchgen and one simulator process with that many processors at
# 127.0.0.11 and up. Both programs first start once to fill caches of their
# own (compiled QML, shaders; the "first start" row). For each repeat, the
# bare QML scene and the application start in turn (P1); the application's
# first measured start also sits idle for the idle window (P4); at the focus
# combination (2000/40 when measured, else the largest) the same start then
# takes the presses and drags (P3). P2 reads the combination's files in
# vantor-benchparse. P5 polls pages without subscriptions for the poll window:
# 200 controls on two processors, both answering at once and then the second
# 150 ms late, and 50 faders on one processor. Everything runs in its own
# network namespace (unshare -n) on a private X server (Xvfb).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# The generator's mix weighs about 5.3 a control, so a panel of more than
# about 2,280 controls is over the panel file's weight bound and is refused.
sizes="500,1000,2000"
devices="10,20,40"
repeats=3
idle_seconds=60
idle_repeats=1
presses=60
drags=40
gap_ms=250
poll_seconds=30
focus=""
build=""
build_it=1
work=""
smoke=0
inside=0

usage() {
    sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
    exit "${1:-2}"
}

args=("$@")
while [ $# -gt 0 ]; do
    case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --devices) devices="$2"; shift 2 ;;
    --repeats) repeats="$2"; shift 2 ;;
    --idle-seconds) idle_seconds="$2"; shift 2 ;;
    --idle-repeats) idle_repeats="$2"; shift 2 ;;
    --presses) presses="$2"; shift 2 ;;
    --drags) drags="$2"; shift 2 ;;
    --focus) focus="$2"; shift 2 ;;
    --poll-seconds) poll_seconds="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --no-build) build_it=0; shift ;;
    --work) work="$2"; shift 2 ;;
    --smoke)
        smoke=1
        sizes=120; devices=2; repeats=1; idle_seconds=3; idle_repeats=1
        presses=6; drags=4; gap_ms=400; poll_seconds=4
        shift ;;
    --inside) inside=1; shift ;;
    -h | --help) usage 0 ;;
    *) echo "run.sh: unknown option $1" >&2; usage ;;
    esac
done

for value in "$repeats" "$idle_seconds" "$idle_repeats" "$presses" "$drags" "$poll_seconds"; do
    [[ "$value" =~ ^[0-9]+$ ]] || { echo "run.sh: counts must be whole numbers" >&2; exit 2; }
done
[ "$repeats" -ge 1 ] || { echo "run.sh: --repeats must be at least 1" >&2; exit 2; }

# --- Outside the namespace: build, then run the rest inside one -----------------------------------
if [ "$inside" = 0 ]; then
    if [ -z "$build" ]; then
        build="$root/build-bench"
    fi
    if [ "$build_it" = 1 ]; then
        bash "$root/tools/install-deps.sh"
        if [ ! -f "$build/CMakeCache.txt" ]; then
            cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF
        fi
        cmake --build "$build" --parallel "$(nproc)" --target VantorRemote vantor-devicesim \
            vantor-benchgen vantor-benchscene vantor-benchparse vantor-benchdrive
    fi
    for program in VantorRemote tools/devicesim/vantor-devicesim bench/vantor-benchgen \
        bench/vantor-benchscene bench/vantor-benchparse bench/vantor-benchdrive; do
        [ -x "$build/$program" ] || { echo "run.sh: $build/$program is missing (build it first)" >&2; exit 1; }
    done
    build="$(cd "$build" && pwd)"
    if [ -z "$work" ]; then
        work="$(mktemp -d /tmp/vantor-bench.XXXXXX)"
    fi
    mkdir -p "$work"
    work="$(cd "$work" && pwd)"
    # The fixed processor port on 127.0.0.11 and up, away from everything else.
    if unshare -n true 2>/dev/null; then
        exec unshare -n bash "$0" "${args[@]}" --inside --build "$build" --work "$work"
    fi
    echo "run.sh: no network namespace (unshare -n needs root); running on the shared loopback" >&2
    exec bash "$0" "${args[@]}" --inside --build "$build" --work "$work"
fi

# --- Inside: the measurements -------------------------------------------------------------------
ip link set lo up 2>/dev/null || true
results="$work/results.txt"
: >"$results"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

app="$build/VantorRemote"
sim="$build/tools/devicesim/vantor-devicesim"
gen="$build/bench/vantor-benchgen"
scene="$build/bench/vantor-benchscene"
parse="$build/bench/vantor-benchparse"
drive="$build/bench/vantor-benchdrive"
clock_ticks="$(getconf CLK_TCK)"
# A sanitizer build: leaks are not what is measured here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
export QT_LOGGING_RULES="vantor.phases.info=true"
unset QT_QPA_PLATFORM

say() { echo "run.sh: $*" >&2; }

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { say "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

IFS=, read -r -a size_list <<<"$sizes"
IFS=, read -r -a device_list <<<"$devices"
if [ -z "$focus" ]; then
    focus="${size_list[-1]}/${device_list[-1]}"
    for n in "${size_list[@]}"; do
        for d in "${device_list[@]}"; do
            [ "$n/$d" = "2000/40" ] && focus="2000/40"
        done
    done
fi

# Waits until the file holds a line matching the pattern; false after the timeout (s).
wait_for_line() {
    local file="$1" pattern="$2" timeout="$3" waited=0
    until grep -q -- "$pattern" "$file" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((timeout * 10)) ] || return 1
    done
}

stamp_of() { # stamp_of FILE WORD: the number after the first "WORD"
    awk -v word="$2" '{ for (i = 1; i < NF; ++i) if ($i == word) { print $(i + 1); exit } }' "$1"
}

cpu_of() { # cpu_of FILE WORD: the processor time (us) after "WORD <stamp>"
    awk -v word="$2" '{ for (i = 1; i + 1 < NF; ++i) if ($i == word) { print $(i + 2); exit } }' "$1"
}

cpu_ticks() { # utime + stime of a process, all its threads
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

record() { echo "$*" >>"$results"; }

# Every program the run starts is checked: a baseline that ends by itself
# must end with 0; the application and the simulators, stopped with SIGTERM,
# must still be running then and end by that signal (143) or with 0.
# Problems are collected in problems.txt; the smoke run fails on any.
problems="$work/problems.txt"
: >"$problems"
problem() { echo "$*" >>"$problems"; say "$*"; }
check_exit() { # check_exit WHAT STATUS ALLOWED...
    local what="$1" status="$2"
    shift 2
    local allowed
    for allowed in "$@"; do
        [ "$status" = "$allowed" ] && return 0
    done
    problem "$what ended with status $status"
}
# Stops a program this run started and checks how it ended.
stop_checked() { # stop_checked PID WHAT
    local status=0
    if ! kill -0 "$1" 2>/dev/null; then
        wait "$1" 2>/dev/null || status=$?
        problem "$2 ended before it was stopped, with status $status"
        return 0
    fi
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || status=$?
    check_exit "$2" "$status" 0 143
}

# An empty home of a program's own, with its settings and runtime folders.
fresh_home() { # fresh_home DIR
    rm -rf "$1"
    mkdir -p "$1/.config" "$1/run"
    chmod 700 "$1/run"
}

run_bare() { # run_bare N LABEL CACHE
    local log="$work/bare-$2.log" home="$work/home-bare-$2"
    fresh_home "$home"
    local status=0
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" XDG_CACHE_HOME="$3" \
        "$drive" exec -- "$scene" --items "$1" >"$log" 2>&1 || status=$?
    check_exit "the bare scene ($log)" "$status" 0
    local start first
    start="$(stamp_of "$log" exec)"
    first="$(stamp_of "$log" first-frame)"
    if [ -z "$start" ] || [ -z "$first" ]; then
        say "the bare scene showed no frame (see $log)"
        return 1
    fi
    echo "$(((first - start) / 1000)) $(($(cpu_of "$log" first-frame) / 1000))"
}

# Starts the application on the archive; sets app_pid and app_log.
start_app() { # start_app ARCHIVE LABEL CACHE
    local home="$work/home-$2"
    fresh_home "$home"
    cp "$1" "$home/download.cpn"
    app_log="$work/app-$2.log"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" XDG_CACHE_HOME="$3" \
        "$drive" exec -- "$app" >"$app_log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
}

sanitizer_report='ERROR: (AddressSanitizer|LeakSanitizer)|runtime error: |SUMMARY: (AddressSanitizer|UndefinedBehaviorSanitizer|LeakSanitizer)'

# Ends the run if the application is no longer running: says how it ended,
# with the sanitizer lines of its log.
# (An ended application the shell has not reaped yet is a zombie: kill -0
# still finds it, and its /proc entry goes at any moment.)
require_app() { # require_app WHEN
    local state
    state="$(awk '{ sub(/^.*\) /, ""); print $1 }' "/proc/$app_pid/stat" 2>/dev/null)" || true
    [ -n "$state" ] && [ "$state" != Z ] && return 0
    local status=0 how
    wait "$app_pid" 2>/dev/null || status=$?
    how="status $status"
    if [ "$status" -gt 128 ]; then
        how="$how (signal SIG$(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128))))"
    fi
    say "the application ended early, $1, with $how (log $app_log)"
    if grep -E -q "$sanitizer_report" "$app_log"; then
        say "its sanitizer report:"
        grep -E "$sanitizer_report|^ +#[0-9]+ " "$app_log" | head -n 40 >&2
    fi
    exit 1
}

wait_for_first_frame() {
    local waited=0
    until grep -q 'vantor.phases: first-frame' "$app_log" 2>/dev/null; do
        require_app "before its first frame"
        sleep 0.1
        waited=$((waited + 1))
        if [ "$waited" -ge 3000 ]; then
            say "the application showed no frame within 300 s (see $app_log)"
            exit 1
        fi
    done
}

stop_app() {
    stop_checked "$app_pid" "the application ($app_log)"
}

# Matches each action stamp with the first watched command after it and
# before the next action: latencies in ms, one per line ("miss" without one).
latencies() { # latencies ACTIONS_FILE ACTION_WORD SIM_LOG COMMAND_TEXT
    awk -v word="$2" -v text="$4" '
        FNR == NR { if ($1 == word) actions[n++] = $2; next }
        $1 == "watch" && index($0, text) > 0 && $4 == "SA" { wire[m++] = $2 } # set commands only
        END {
            j = 0
            for (i = 0; i < n; ++i) {
                limit = (i + 1 < n) ? actions[i + 1] : actions[i] + 5000000
                while (j < m && wire[j] < actions[i]) ++j
                if (j < m && wire[j] < limit) printf "%.2f\n", (wire[j] - actions[i]) / 1000.0
                else print "miss"
            }
        }' "$1" "$3"
}

measure_combination() { # N D
    local n="$1" d="$2" combo="$1/$2"
    local folder="$work/gen-$1-$2"
    "$gen" --controls "$n" --devices "$d" --out "$folder" >/dev/null
    local archive="$folder/Bench.cpz"

    local simlog="$work/sim-$1-$2.log"
    "$sim" --address 127.0.0.11 --devices "$d" --quiet --still \
        --watch '"Gain 1-1">' --watch '"Gain 1-2">' >"$simlog" 2>&1 &
    local sim_pid=$!
    pids+=("$sim_pid")
    wait_for_line "$simlog" '^ready' 30 || { say "the simulators did not start (see $simlog)"; exit 1; }

    # Each program starts once unmeasured with empty caches of its own
    # (compiled QML, shaders), which the measured starts then find, as every
    # start after a first one does. That first start is kept as a row apart.
    local app_cache="$work/cache-app-$1-$2" bare_cache="$work/cache-bare-$1-$2"
    rm -rf "$app_cache" "$bare_cache"
    local bare
    bare="$(run_bare "$n" "$1-$2-cold" "$bare_cache")" || exit 1
    record "P1coldbare $combo ${bare% *}"
    start_app "$archive" "$1-$2-cold" "$app_cache"
    wait_for_first_frame
    record "P1cold $combo $((($(stamp_of "$app_log" first-frame) - $(stamp_of "$app_log" exec)) / 1000))"
    stop_app

    local r
    for r in $(seq "$repeats"); do
        bare="$(run_bare "$n" "$1-$2-$r" "$bare_cache")" || exit 1
        record "P1bare $combo ${bare% *}"
        record "P1cpubare $combo ${bare#* }"

        start_app "$archive" "$1-$2-$r" "$app_cache"
        wait_for_first_frame
        local start phase
        start="$(stamp_of "$app_log" exec)"
        record "P1 $combo $((($(stamp_of "$app_log" first-frame) - start) / 1000))"
        record "P1cpu $combo $(($(cpu_of "$app_log" first-frame) / 1000))"
        for phase in main design-read panel-read online; do
            record "phase-$phase $combo $((($(stamp_of "$app_log" "$phase") - start) / 1000))"
        done

        if [ "$r" -le "$idle_repeats" ] && [ "$idle_seconds" -gt 0 ]; then
            sleep 5 # the first walk and the connections settle
            local before after
            require_app "before the idle window"
            before="$(cpu_ticks "$app_pid" 2>/dev/null)" || require_app "before the idle window"
            sleep "$idle_seconds"
            require_app "in the idle window"
            after="$(cpu_ticks "$app_pid" 2>/dev/null)" || require_app "in the idle window"
            local rss
            rss="$(awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status" 2>/dev/null)" ||
                require_app "in the idle window"
            record "P4cpu $combo $(awk -v a="$before" -v b="$after" -v t="$clock_ticks" -v s="$idle_seconds" \
                'BEGIN { printf "%.2f", (b - a) / t / s * 100 }')"
            record "P4rss $combo $rss"
        fi

        if [ "$r" = 1 ] && [ "$combo" = "$focus" ]; then
            [ "$idle_seconds" -gt 0 ] || sleep 5
            require_app "before the presses"
            local actions="$work/actions-$1-$2.log"
            if ! "$drive" press "$presses" "$gap_ms" >"$actions" 2>&1; then
                require_app "while it was pressed"
                say "pressing failed (see $actions)"
                exit 1
            fi
            if ! "$drive" drag "$drags" "$gap_ms" >>"$actions" 2>&1; then
                require_app "while it was dragged"
                say "dragging failed (see $actions)"
                exit 1
            fi
            sleep 1
            latencies "$actions" press "$simlog" '"Gain 1-1">2' | sed "s|^|P3press $combo |" >>"$results"
            latencies "$actions" drag "$simlog" '"Gain 1-2">1' | sed "s|^|P3drag $combo |" >>"$results"
        fi
        stop_app
    done

    local kind micros status=0
    QT_QPA_PLATFORM=offscreen "$parse" "$folder/project/Bench.vkp" "$folder/Bench.cpf" "$repeats" \
        >"$work/parse-$n-$d.out" 2>"$work/parse-$n-$d.log" || status=$?
    check_exit "the parse baseline ($work/parse-$n-$d.log)" "$status" 0
    while read -r kind micros; do
        record "P2$kind $combo $((micros / 1000))"
    done <"$work/parse-$n-$d.out"

    stop_checked "$sim_pid" "the simulators ($simlog)"
}

# The intervals between two queries of one control (one query text) to one
# address, in ms, from the simulator's watch lines (stamped on the monotonic
# clock) in the poll window: from 5 s after the first query seen in any of the
# logs, for --poll-seconds.
poll_intervals() { # poll_intervals SIM_LOG ADDRESS LOG...
    local simlog="$1" address="$2"
    shift 2
    local first
    first="$(awk '$1 == "watch" { print $2; exit }' "$@" | sort -n | head -n 1)"
    [ -n "$first" ] || return 0
    awk -v address="$address" -v from="$((first + 5000000))" -v to="$((first + 5000000 + poll_seconds * 1000000))" '
        $1 == "watch" && $3 == address && $2 >= from && $2 <= to {
            key = substr($0, index($0, $4))
            if (key in last) printf "%.1f\n", ($2 - last[key]) / 1000.0
            last[key] = $2
        }' "$simlog"
}

# One poll run: simulators started as given ("ADDRESS ARGS...", one string
# each, the first answering "LABEL"), then the application on the archive for
# the settling time and the poll window; records the intervals of each
# simulator's address as P5<label> <run>.
poll_run() { # poll_run ARCHIVE RUN LABEL:ADDRESS[:EXTRA]...
    local archive="$1" run="$2"
    shift 2
    local entry label address extra simlog sim_pids=() logs=()
    for entry in "$@"; do
        IFS=: read -r label address extra <<<"$entry"
        simlog="$work/sim-poll-$run-$label.log"
        # shellcheck disable=SC2086 # the extra options are words
        "$sim" --address "$address" --quiet --still --no-subscriptions --watch 'GA"' $extra >"$simlog" 2>&1 &
        sim_pids+=($!)
        pids+=($!)
        logs+=("$simlog")
        wait_for_line "$simlog" '^ready' 30 || { say "the simulator did not start (see $simlog)"; exit 1; }
    done
    start_app "$archive" "poll-$run" "$work/cache-poll"
    wait_for_first_frame
    if ! wait_for_line "${logs[0]}" '^watch' 60; then
        require_app "before its first query"
        say "no query reached the simulator (see ${logs[0]})"
        exit 1
    fi
    sleep $((5 + poll_seconds + 1))
    stop_app
    if grep -q 'queue full' "$app_log"; then
        problem "a transport queue filled up while polling ($app_log)"
    fi
    local i
    for i in "${!sim_pids[@]}"; do
        IFS=: read -r label address extra <<<"${@:i+1:1}"
        poll_intervals "${logs[i]}" "$address" "${logs[@]}" | sed "s|^|P5$label $run |" >>"$results"
        stop_checked "${sim_pids[i]}" "the simulator (${logs[i]})"
    done
}

measure_polling() {
    [ "$poll_seconds" -gt 0 ] || return 0
    local folder="$work/gen-poll"
    "$gen" --controls 200 --devices 2 --out "$folder-200" >/dev/null
    "$gen" --page "$(printf 'F%.0s' $(seq 50))" --devices 1 --out "$folder-50" >/dev/null
    say "measuring polling: 200 controls on two processors answering at once"
    poll_run "$folder-200/Bench.cpz" alone healthy:127.0.0.11 other:127.0.0.12
    say "measuring polling: the same with the second processor answering 150 ms late"
    poll_run "$folder-200/Bench.cpz" beside healthy:127.0.0.11 slow:127.0.0.12:"--fault slow:150"
    say "measuring polling: 50 faders on one processor"
    poll_run "$folder-50/Bench.cpz" fifty healthy:127.0.0.11
}

started="$(date -u '+%Y-%m-%d %H:%M UTC')"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for n in "${size_list[@]}"; do
    for d in "${device_list[@]}"; do
        say "measuring $n controls on $d devices"
        measure_combination "$n" "$d"
    done
done
measure_polling

# --- The table --------------------------------------------------------------------------------------
cpu="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
build_type="$(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$build/CMakeCache.txt" 2>/dev/null)"
sanitized="$(awk -F= '/^VANTOR_SANITIZE:/ { print $2 }' "$build/CMakeCache.txt" 2>/dev/null)"
echo "Vantor Remote benchmark, $started; $(nproc) cores ($cpu); build ${build_type:-?}$([ "$sanitized" = ON ] && echo ', sanitizers on')"
echo "Figures: min/median/max over $repeats repeats (P4: $idle_repeats per combination, ${idle_seconds} s idle); ratios: median (min-max) of the per-repeat ratios."
echo "P1: each program's caches (compiled QML, shaders) are filled by one unmeasured start per combination first; that start is the \"first start\" row."
echo "Processors simulated at 127.0.0.11 and up; P3 at $focus controls/devices ($presses presses, $drags drags)."
echo "Machine load (1/5/15 min averages) at the start: $load_before; at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
echo
awk -v focus="$focus" '
    function stats(key,    count, i, j, t, v) {
        count = split(values[key], v, " ")
        for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
        lo = v[1]; hi = v[count]
        med = (count % 2) ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
        return count
    }
    function mmm(key) { if (!stats(key)) return "-"; return sprintf("%g/%g/%g", lo, med, hi) }
    function ratio(a, b,    ca, cb, x, y, i, r, count) {
        ca = split(values[a], x, " "); cb = split(values[b], y, " ")
        count = 0; values["_r"] = ""
        for (i = 1; i <= ca && i <= cb; ++i) if (y[i] > 0) { values["_r"] = values["_r"] " " x[i] / y[i]; ++count }
        if (!count) return "-"
        stats("_r")
        return sprintf("%.2fx (%.2f-%.2f)", med, lo, hi)
    }
    function percentile(key, p,    count, v, i, j, t, k) {
        count = split(values[key], v, " ")
        for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
        k = int(p * count + 0.999999); if (k < 1) k = 1; if (k > count) k = count
        return v[k]
    }
    function per1k(key, n) { if (!stats(key)) return "-"; return sprintf("%.1f", med / (n / 1000)) }
    {
        key = $1 " " $2
        if ($3 == "miss") { misses[key]++; next }
        values[key] = values[key] " " $3
        if ($1 !~ /^P5/ && !(($2) in seen)) { seen[$2] = 1; combos[++ncombos] = $2 }
    }
    END {
        fmt = "%-34s %-9s %-22s %-22s %-24s %-10s %s\n"
        printf fmt, "Figure", "N/D", "app (ms)", "baseline (ms)", "ratio", "per 1k", "target"
        for (c = 1; c <= ncombos; ++c) {
            combo = combos[c]; split(combo, nd, "/")
            printf fmt, "P1 start-up to first frame", combo, mmm("P1 " combo), mmm("P1bare " combo) " bare",
                ratio("P1 " combo, "P1bare " combo), per1k("P1 " combo, nd[1]), "<= 3x bare"
        }
        for (c = 1; c <= ncombos; ++c) {
            combo = combos[c]; split(combo, nd, "/")
            printf fmt, "P1 first start, empty caches", combo, mmm("P1cold " combo), mmm("P1coldbare " combo) " bare",
                ratio("P1cold " combo, "P1coldbare " combo), per1k("P1cold " combo, nd[1]), "(one start, not a target)"
        }
        for (c = 1; c <= ncombos; ++c) {
            combo = combos[c]; split(combo, nd, "/")
            printf fmt, "P1 processor time to first frame", combo, mmm("P1cpu " combo), mmm("P1cpubare " combo) " bare",
                ratio("P1cpu " combo, "P1cpubare " combo), per1k("P1cpu " combo, nd[1]), "(load-independent view)"
        }
        for (c = 1; c <= ncombos; ++c) {
            combo = combos[c]
            stats("phase-main " combo); m = med; stats("phase-design-read " combo); dr = med
            stats("phase-panel-read " combo); pr = med; stats("phase-online " combo); on = med
            stats("P1 " combo); ff = med
            printf "%-34s %-9s main %g, design read %g, panel read %g, online %g, first frame %g (median ms after start)\n",
                "P1 phases", combo, m, dr, pr, on, ff
        }
        for (c = 1; c <= ncombos; ++c) {
            combo = combos[c]; split(combo, nd, "/")
            printf fmt, "P2 design + panel into trees", combo, mmm("P2parse " combo), mmm("P2scan " combo) " scan",
                ratio("P2parse " combo, "P2scan " combo), per1k("P2parse " combo, nd[1]), "<= 5x scan"
        }
        for (kind = 1; kind <= 2; ++kind) {
            name = kind == 1 ? "P3press" : "P3drag"
            key = name " " focus
            count = split(values[key], dummy, " ")
            label = kind == 1 ? "P3 button press to wire" : "P3 fader drag to wire"
            target = kind == 1 ? "p95 <= 15 ms" : "p95 <= 35 ms"
            if (count) result = sprintf("p50 %g, p95 %g, max %g (n=%d, missed %d)", percentile(key, 0.5), percentile(key, 0.95), percentile(key, 1), count, misses[key] + 0)
            else result = sprintf("no command reached the wire (missed %d)", misses[key] + 0)
            printf "%-34s %-9s %-70s %s\n", label, focus, result, target
        }
        for (c = 1; c <= ncombos; ++c) {
            combo = combos[c]; split(combo, nd, "/")
            target = combo == "2000/40" ? "<= 1% (2000/40)" : ""
            printf fmt, "P4 idle CPU, % of one core", combo, mmm("P4cpu " combo), "", "", "", target
        }
        for (c = 1; c <= ncombos; ++c) {
            combo = combos[c]; split(combo, nd, "/")
            target = combo == "2000/40" ? "<= 150 MB (2000/40)" : ""
            printf fmt, "P4 resident memory, MB", combo, mmm("P4rss " combo), "", "", per1k("P4rss " combo, nd[1]), target
        }
        for (kind = 1; kind <= 4; ++kind) {
            if (kind == 1) { key = "P5healthy alone"; label = "P5 poll interval, 200/2 both healthy" }
            if (kind == 2) { key = "P5healthy beside"; label = "P5 ... healthy one beside a slow one" }
            if (kind == 3) { key = "P5slow beside"; label = "P5 ... the slow one (150 ms answers)" }
            if (kind == 4) { key = "P5healthy fifty"; label = "P5 poll interval, 50 faders on 1" }
            count = split(values[key], dummy, " ")
            if (count) result = sprintf("median %g ms, p95 %g ms, max %g ms (n=%d)", percentile(key, 0.5), percentile(key, 0.95), percentile(key, 1), count)
            else result = "no control asked twice"
            target = kind == 2 ? "<= 1.5x both healthy" : (kind == 4 ? "1000 ms (every 4th tick)" : "")
            printf "%-34s %-9s %-70s %s\n", label, kind == 4 ? "50/1" : "200/2", result, target
        }
        print ""
        print "Growth: \"per 1k\" is the median divided by thousands of controls; linear growth keeps it flat down the sizes."
    }' "$results"

# The smoke run checks that every program ended as it should, that no log
# holds a sanitizer report, and that every part of the instrument produced figures.
if [ "$smoke" = 1 ]; then
    if [ -s "$problems" ]; then
        say "smoke run: programs ended badly (logs in $work):"
        cat "$problems" >&2
        exit 1
    fi
    if grep -E -l "$sanitizer_report" "$work"/*.log >&2; then
        say "smoke run: sanitizer reports in the logs above (in $work)"
        exit 1
    fi
    # (The slow processor's controls come round less often than the smoke
    # run's poll window.)
    for figure in P1 P1bare P1cold P1coldbare P1cpu P1cpubare P2parse P2scan P3press P3drag P4cpu P4rss \
        P5healthy; do
        if ! awk -v f="$figure" '$1 == f && $3 != "miss" { found = 1 } END { exit !found }' "$results"; then
            say "smoke run: no figure for $figure (logs in $work)"
            exit 1
        fi
    done
    say "smoke run complete (logs in $work)"
fi
