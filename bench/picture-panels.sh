#!/usr/bin/env bash
# Measures the application on panels of many pictures as people make them,
# one line per panel, going through every page.
#
#   bench/picture-panels.sh --display N [--build DIR] [--timeout 300]
#                           [--work DIR]
#
# vantor-worstpanel --pictures writes each panel (WorstPanelGenerator::
# PicturePanel): 50 pages, each with a background picture of its own of
# 1920 x 1080, and 400 icons of their own of 64 x 64 on one page (and a
# second page). The Release application opens it as its start-up panel
# (download.cpn in a fresh HOME) on the X display :N (Xvfb, which must be
# free), in a network namespace of its own (unshare -n), as
# bench/worst-panels.sh runs it. Columns:
#   count, weight  pictures (pages of backgrounds, or icons), and the
#                  reader's weight of the panel
#   first          start to first frame (ms), from the application's
#                  "vantor.phases" lines; cpu the processor time by then (ms)
#   rss            resident memory at the first frame (VmRSS, MB)
#   ping           the GUI's slowest answer to the window manager's pings
#                  (vantor-benchping) over the second after the first frame
#   page           the slowest answer over the second after each click on
#                  the link to the next page, over every page and back to
#                  the first (ms)
#   after          resident memory after every page was shown (VmRSS, MB)
#   peak           peak resident memory by then (VmHWM, MB)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
display=""
build="$root/build-rel"
timeout=300
work=""
inside=0
args=("$@")
while [ $# -gt 0 ]; do
    case "$1" in
    --display) display="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --inside) inside=1; shift ;;
    -h | --help) sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "picture-panels.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ "$display" =~ ^[0-9]+$ ]] || { echo "picture-panels.sh: --display N is required" >&2; exit 2; }
[[ "$timeout" =~ ^[0-9]+$ ]] || { echo "picture-panels.sh: --timeout is a whole number" >&2; exit 2; }

app="$build/VantorRemote"
gen="$build/bench/vantor-worstpanel"
drive="$build/bench/vantor-benchdrive"
probe="$build/bench/vantor-benchping"
for program in "$app" "$gen" "$drive" "$probe"; do
    [ -x "$program" ] || { echo "picture-panels.sh: $program is missing (build it first)" >&2; exit 1; }
done

if [ "$inside" = 0 ]; then
    [ -n "$work" ] || work="$(mktemp -d /tmp/vantor-pictures.XXXXXX)"
    mkdir -p "$work"
    work="$(cd "$work" && pwd)"
    exec unshare -n bash "$0" "${args[@]}" --inside --work "$work"
fi

ip link set lo up
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT
say() { echo "picture-panels.sh: $*" >&2; }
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
memory() { awk -v key="$2:" '$1 == key { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }
# The slowest answer to pings over the next second, in ms, or "timeout".
answer() {
    { "$probe" 1 2>>"$work/probe.log" || true; } |
        awk '$1 == "pings" && $3 == "max" { m = $4 } END { print m == "" ? "timeout" : m }'
}

format='%-12s %6s %6s %8s %8s %6s %8s %8s %6s %6s\n'
printf "$format" panel count weight first cpu rss ping page after peak
for panel in backgrounds:50:1920x1080 icons:400:64x64; do
    IFS=: read -r pictures count size <<<"$panel"
    folder="$work/gen-$pictures"
    line="$("$gen" --pictures "$pictures" --count "$count" --size "$size" --demo "$root/demo" \
        --out "$folder" 2>>"$work/gen.log")" || { say "no panel for $pictures"; continue; }
    weight="$(awk '{ print $5 }' <<<"$line")"
    pages="$(awk '{ print $7 }' <<<"$line")"
    home="$work/home-$pictures"
    rm -rf "$home"
    mkdir -p "$home/.config" "$home/run"
    chmod 700 "$home/run"
    cp "$folder/Worst.cpz" "$home/download.cpn"
    log="$work/app-$pictures.log"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" XDG_CACHE_HOME="$work/cache" \
        "$drive" exec -- "$app" >"$log" 2>&1 &
    pid=$!
    pids+=("$pid")
    waited=0
    until grep -q 'vantor.phases: first-frame' "$log" 2>/dev/null; do
        alive "$pid" || break
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((timeout * 10)) ] || break
    done
    first=timeout cpu=- rss=- ping=- page=- after=- peak=-
    if grep -q 'vantor.phases: first-frame' "$log"; then
        first=$((($(stamp_of "$log" first-frame) - $(stamp_of "$log" exec)) / 1000))
        cpu=$(($(cpu_of "$log" first-frame) / 1000))
        rss="$(memory "$pid" VmRSS)"
        ping="$(answer)"
        # Every page's link leads to the next page: as many clicks as pages
        # show every page and come back to the first.
        page=0
        for _ in $(seq "$pages"); do
            "$drive" press 1 0 >>"$work/drive.log" 2>&1 || { page=failed; break; }
            slow="$(answer)"
            if [ "$slow" = timeout ]; then page=timeout; break; fi
            page="$(awk -v a="$page" -v b="$slow" 'BEGIN { print (b > a ? b : a) }')"
        done
    fi
    if alive "$pid"; then
        after="$(memory "$pid" VmRSS)"
        peak="$(memory "$pid" VmHWM)"
    else
        say "the application ended early on $pictures (see $log)"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    printf "$format" "$pictures" "$count" "$weight" "$first" "$cpu" "$rss" "$ping" "$page" "$after" "$peak"
done
