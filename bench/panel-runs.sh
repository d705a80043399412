# Sourced by the scripts that run the Release application on generated panel
# archives (worst-panels.sh, rich-text.sh): each in a network namespace of its
# own, on an Xvfb display of its own, the application started afresh for each
# panel. The sourcing script sets `script` (its name for messages), `args`
# (its arguments), `inside`, `work`, `display`, `timeout`, `drive` (the
# input driver, whose exec stamps the start) and, for the pings, `probe`.

say() { echo "$script: $*" >&2; }

# Ends the script unless every program given is built.
require_built() {
    local program
    for program in "$@"; do
        [ -x "$program" ] || { say "$program is missing (build it first)"; exit 1; }
    done
}

# Runs the script again inside a network namespace of its own (once), with
# its work folder made; inside it, brings loopback up, starts Xvfb on
# :$display and kills what was started at exit.
enter_namespace() {
    if [ "$inside" = 0 ]; then
        [ -n "$work" ] || work="$(mktemp -d "/tmp/vantor-${script%%-*}.XXXXXX")"
        mkdir -p "$work"
        work="$(cd "$work" && pwd)"
        exec unshare -n bash "$0" "${args[@]}" --inside --work "$work"
    fi
    ip link set lo up
    pids=()
    trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT
    export QT_LOGGING_RULES="vantor.phases.info=true"
    unset QT_QPA_PLATFORM
    [ ! -e "/tmp/.X11-unix/X$display" ] || { say "the display :$display is taken"; exit 1; }
    Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp 2>"$work/xvfb.log" &
    pids+=($!)
    export DISPLAY=":$display"
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
}

stamp_of() { # FILE WORD: the number after the first "WORD"
    awk -v word="$2" '{ for (i = 1; i < NF; ++i) if ($i == word) { print $(i + 1); exit } }' "$1"
}
cpu_of() { # FILE WORD: the processor time (us) after "WORD <stamp>"
    awk -v word="$2" '{ for (i = 1; i + 1 < NF; ++i) if ($i == word) { print $(i + 2); exit } }' "$1"
}
slowest() { # SECONDS: the slowest answer to pings sent for SECONDS, or "timeout"
    { "$probe" "$1" 2>>"$work/probe.log" || true; } |
        awk '$1 == "pings" && $3 == "max" { m = $4 } END { print m == "" ? "timeout" : m }'
}
# The slowest answer over the next second, in ms, or "timeout".
answer() { slowest 1; }
alive() { [ -d "/proc/$1" ] && [ "$(awk '{ sub(/^.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null)" != Z ]; }

# start_app ARCHIVE LABEL: starts the application on ARCHIVE as its start-up
# panel (download.cpn in a fresh HOME) and waits up to $timeout seconds for
# its first frame. Sets app_pid and app_log, and first (ms from the start to
# the first frame, or "timeout") and cpu (ms of processor time by then, or
# "-").
start_app() {
    local home="$work/home-$2"
    app_log="$work/app-$2.log"
    rm -rf "$home"
    mkdir -p "$home/.config" "$home/run"
    chmod 700 "$home/run"
    cp "$1" "$home/download.cpn"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" XDG_CACHE_HOME="$work/cache" \
        "$drive" exec -- "$app" >"$app_log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    local waited=0
    until grep -q 'vantor.phases: first-frame' "$app_log" 2>/dev/null; do
        alive "$app_pid" || break
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((timeout * 10)) ] || break
    done
    first=timeout cpu=-
    if grep -q 'vantor.phases: first-frame' "$app_log"; then
        first=$((($(stamp_of "$app_log" first-frame) - $(stamp_of "$app_log" exec)) / 1000))
        cpu=$(($(cpu_of "$app_log" first-frame) / 1000))
    fi
}

# The peak resident memory of the application (MB), or "-" once it ended.
peak_rss() {
    if alive "$app_pid"; then awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$app_pid/status"; else echo -; fi
}

# Ends the application, saying so when it had ended by itself.
stop_app() {
    alive "$app_pid" || say "the application ended early on $1 (see $app_log)"
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
}
