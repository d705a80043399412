# The application measured under Xvfb: what bench/worst-panels.sh and
# bench/picture-panels.sh share. Sourced (not run) inside the script's own
# network namespace, once it has set `name` (its name in messages),
# `display`, `work`, `timeout`, `app`, `drive` and `probe`. Starts Xvfb on
# :$display (which must be free) and stops it, and every application
# started, when the script ends.

ip link set lo up
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT
say() { echo "$name: $*" >&2; }
export QT_LOGGING_RULES="vantor.phases.info=true"
unset QT_QPA_PLATFORM

[ ! -e "/tmp/.X11-unix/X$display" ] || { say "the display :$display is taken"; exit 1; }
Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

stamp_of() { # FILE WORD: the number after the first "WORD"
    awk -v word="$2" '{ for (i = 1; i < NF; ++i) if ($i == word) { print $(i + 1); exit } }' "$1"
}
cpu_of() { # FILE WORD: the processor time (us) after "WORD <stamp>"
    awk -v word="$2" '{ for (i = 1; i + 1 < NF; ++i) if ($i == word) { print $(i + 2); exit } }' "$1"
}
alive() { [ -d "/proc/$1" ] && [ "$(awk '{ sub(/^.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null)" != Z ]; }
slowest() { # SECONDS: the slowest answer to pings sent for SECONDS, or "timeout"
    { "$probe" "$1" 2>>"$work/probe.log" || true; } |
        awk '$1 == "pings" && $3 == "max" { m = $4 } END { print m == "" ? "timeout" : m }'
}
# The slowest answer over the next second, in ms, or "timeout".
answer() { slowest 1; }

# Starts the application with ARCHIVE as its start-up panel (download.cpn in
# a fresh HOME under the work folder; LABEL names its files) and waits up to
# `timeout` seconds for its first frame. Sets `pid` and `log`; false when no
# first frame came.
start_app() {
    local label="$1" archive="$2"
    local home="$work/home-$label"
    rm -rf "$home"
    mkdir -p "$home/.config" "$home/run"
    chmod 700 "$home/run"
    cp "$archive" "$home/download.cpn"
    log="$work/app-$label.log"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" XDG_CACHE_HOME="$work/cache" \
        "$drive" exec -- "$app" >"$log" 2>&1 &
    pid=$!
    pids+=("$pid")
    local waited=0
    until grep -q 'vantor.phases: first-frame' "$log" 2>/dev/null; do
        alive "$pid" || break
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((timeout * 10)) ] || break
    done
    grep -q 'vantor.phases: first-frame' "$log"
}
# The application's start to its first frame, and its processor time by
# then (ms).
first_frame_ms() { echo $((($(stamp_of "$log" first-frame) - $(stamp_of "$log" exec)) / 1000)); }
first_frame_cpu_ms() { echo $(($(cpu_of "$log" first-frame) / 1000)); }
# Ends the application started last.
stop_app() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
