#!/usr/bin/env bash
# Measures pages of level meters beside faders on one processor, for one or
# more builds side by side in one run, and prints one table.
#
#   bench/meters.sh --display N [--seconds 30] [--settle 20] [--work DIR]
#                   NAME=BUILD_DIR [NAME=BUILD_DIR...]
#
# Each build's application runs in turn on the same generated archives
# against the same simulator program (both from the first build, with the
# benchmark driver). Rows, per build:
#   P6heavy   32 meters at 5x/s and 4 faders on one healthy processor
#   P6late    15 meters at 1x/s and 20 faders on a processor answering 150 ms late
#   P6light   8 meters at 1x/s and 4 faders (the light page)
#   P6subs    as P6heavy, on a processor that takes subscriptions
#   P6cpu     32 meters at 5x/s with moving levels: the application's CPU in %
# (cpu, all threads) and its main (GUI) thread's (main), with, where they apply: "queue full" warnings, the time from a drag of the
# second fader to its set on the wire (median and longest, ms, misses), the
# longest time between two polls of one fader (ms) and the faders polled, and
# the level requests a second on the wire. All meters are on one card, so
# every level request is "GL 1". Everything runs in one network namespace
# (unshare -n) on the X display :N, which must be free.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
display=""
seconds=30
settle=20
work=""
inside=0
builds=()
args=("$@")
while [ $# -gt 0 ]; do
    case "$1" in
    --display) display="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --inside) inside=1; shift ;;
    -h | --help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *=*) builds+=("$1"); shift ;;
    *) echo "meters.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ "$display" =~ ^[0-9]+$ ]] || { echo "meters.sh: --display N is required" >&2; exit 2; }
[[ "$seconds" =~ ^[0-9]+$ && "$settle" =~ ^[0-9]+$ ]] || { echo "meters.sh: times are whole seconds" >&2; exit 2; }
[ "${#builds[@]}" -ge 1 ] || { echo "meters.sh: name at least one build (NAME=DIR)" >&2; exit 2; }

if [ "$inside" = 0 ]; then
    [ -n "$work" ] || work="$(mktemp -d /tmp/vantor-meters.XXXXXX)"
    mkdir -p "$work"
    work="$(cd "$work" && pwd)"
    exec unshare -n bash "$0" "${args[@]}" --inside --work "$work"
fi

ip link set lo up
first="${builds[0]#*=}"
sim="$first/tools/devicesim/vantor-devicesim"
gen="$first/bench/vantor-benchgen"
drive="$first/bench/vantor-benchdrive"
for program in "$sim" "$gen" "$drive"; do
    [ -x "$program" ] || { echo "meters.sh: $program is missing" >&2; exit 1; }
done
results="$work/results.txt"
: >"$results"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT
say() { echo "meters.sh: $*" >&2; }
export QT_LOGGING_RULES="vantor.phases.info=true"
unset QT_QPA_PLATFORM

Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

wait_for_line() { # FILE PATTERN TIMEOUT_S
    local waited=0
    until grep -q -- "$2" "$1" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $(($3 * 10)) ] || return 1
    done
}

repeat() { printf "$1%.0s" $(seq "$2"); }

# The system's monotonic clock in microseconds, as the simulator stamps.
monotonic_us() { python3 -c 'import time; print(int(time.monotonic() * 1000000))'; }

# One run: NAME BUILD LABEL PAGE RATE SIM_OPTIONS...
run_page() {
    local name="$1" build="$2" label="$3" page="$4" rate="$5"
    shift 5
    local folder="$work/gen-$label"
    [ -f "$folder/Bench.cpz" ] || "$gen" --page "$page" --devices 1 --meter-rate "$rate" --out "$folder" >/dev/null
    local simlog="$work/sim-$name-$label.log" applog="$work/app-$name-$label.log" home="$work/home-$name-$label"
    # Without subscriptions unless a row asks for them ("--subscriptions").
    local subscriptions=--no-subscriptions
    if [ "${1:-}" = --subscriptions ]; then
        subscriptions=""
        shift
    fi
    "$sim" --address 127.0.0.11 --quiet $subscriptions --watch 'GA"' --watch '"Gain 1-2">' \
        --watch 'GL ' "$@" >"$simlog" 2>&1 &
    local sim_pid=$!
    pids+=("$sim_pid")
    wait_for_line "$simlog" '^ready' 30 || { say "the simulator did not start ($simlog)"; exit 1; }
    rm -rf "$home"
    mkdir -p "$home/.config" "$home/run"
    chmod 700 "$home/run"
    cp "$folder/Bench.cpz" "$home/download.cpn"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" XDG_CACHE_HOME="$work/cache-$name" \
        "$build/VantorRemote" >"$applog" 2>&1 &
    local app_pid=$!
    pids+=("$app_pid")
    wait_for_line "$applog" 'vantor.phases: first-frame' 300 || { say "no frame ($applog)"; exit 1; }
    wait_for_line "$simlog" '^watch' 60 || { say "nothing reached the simulator ($simlog)"; exit 1; }
    sleep "$settle"
    local from to
    from="$(monotonic_us)"
    local ticks_before ticks_after main_before main_after
    ticks_before="$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$app_pid/stat")"
    main_before="$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$app_pid/task/$app_pid/stat")"
    local actions="$work/actions-$name-$label.log"
    if [ "$label" = P6cpu ]; then
        sleep "$seconds"
        echo none >"$actions"
    else
        "$drive" drag "$((seconds / 2))" 2000 >"$actions" 2>&1 || say "dragging failed ($actions)"
    fi
    ticks_after="$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$app_pid/stat")"
    main_after="$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$app_pid/task/$app_pid/stat")"
    to="$(monotonic_us)"
    sleep 1
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    local full
    full="$(grep -c 'queue full' "$applog" || true)"
    local span=$(((to - from) / 1000))
    local cpu main
    cpu="$(awk -v a="$ticks_before" -v b="$ticks_after" -v t="$(getconf CLK_TCK)" -v ms="$span" \
        'BEGIN { printf "%.1f", (b - a) / t / (ms / 1000.0) * 100 }')"
    main="$(awk -v a="$main_before" -v b="$main_after" -v t="$(getconf CLK_TCK)" -v ms="$span" \
        'BEGIN { printf "%.1f", (b - a) / t / (ms / 1000.0) * 100 }')"
    # Drag to set, fader poll intervals and level requests, on the monotonic
    # clock of the driver's and the simulator's stamps.
    local figures
    figures="$(awk -v from="$from" -v to="$to" '
        FNR == NR { if ($1 == "drag") drags[n++] = $2; next }
        $1 != "watch" { next }
        $4 == "SA" && index($0, "\"Gain 1-2\">1") > 0 { wire[m++] = $2 }
        $4 ~ /^GA"Gain/ && $2 >= from && $2 <= to {
            key = $4 " " $5
            if (key in last && $2 - last[key] > worst) worst = $2 - last[key]
            last[key] = $2; polled[key] = 1
        }
        $4 == "GL" && $2 >= from && $2 <= to { levels++ }
        END {
            j = 0; misses = 0; k = 0
            for (i = 0; i < n; ++i) {
                limit = (i + 1 < n) ? drags[i + 1] : drags[i] + 5000000
                while (j < m && wire[j] < drags[i]) ++j
                if (j < m && wire[j] < limit) lat[k++] = (wire[j] - drags[i]) / 1000.0
                else misses++
            }
            for (a = 0; a < k; ++a) for (b = a + 1; b < k; ++b) if (lat[b] < lat[a]) { t = lat[a]; lat[a] = lat[b]; lat[b] = t }
            faders = 0; for (key in polled) faders++
            med = k ? lat[int(k / 2)] : -1; max = k ? lat[k - 1] : -1
            printf "set_median_ms=%s set_max_ms=%s set_misses=%d poll_max_ms=%.0f faders_polled=%d levels_per_s=%.1f",
                (k ? sprintf("%.0f", med) : "-"), (k ? sprintf("%.0f", max) : "-"), misses, worst / 1000.0,
                faders, levels / ((to - from) / 1000000.0)
        }' "$actions" "$simlog")"
    echo "$label $name queue_full=$full $figures cpu=$cpu% main=$main%" >>"$results"
    say "$label $name: queue_full=$full $figures cpu=$cpu% main=$main%"
}

heavy="$(repeat F 4)$(repeat M 32)"
late="$(repeat F 20)$(repeat M 15)"
light="$(repeat F 4)$(repeat M 8)"
for entry in "${builds[@]}"; do
    name="${entry%%=*}"
    build="$(cd "${entry#*=}" && pwd)"
    [ -x "$build/VantorRemote" ] || { say "$build/VantorRemote is missing"; exit 1; }
    say "$name: the pages"
    run_page "$name" "$build" P6light "$light" 1x/s --still
    run_page "$name" "$build" P6heavy "$heavy" 5x/s --still
    run_page "$name" "$build" P6subs "$heavy" 5x/s --subscriptions --still
    run_page "$name" "$build" P6late "$late" 1x/s --still --fault slow:150
    run_page "$name" "$build" P6cpu "$heavy" 5x/s
done
echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg), settle ${settle} s, window ${seconds} s"
sort -s -k1,1 "$results"
