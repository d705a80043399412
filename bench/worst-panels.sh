#!/usr/bin/env bash
# Measures the application on the heaviest panel the panel reader admits of
# every widget kind (and on the mixed panel), one line per panel.
#
#   bench/worst-panels.sh --display N [--build DIR] [--kinds a,b,...]
#                         [--placement full|ordinary|both] [--pings 3]
#                         [--levers none|all|a,b,...] [--resizes 20]
#                         [--timeout 300] [--work DIR]
#
# vantor-worstpanel writes each panel (the largest admitted count, found by
# asking the application's own check), with each lever of --levers that
# applies to the kind (`vantor-worstpanel --levers --kind K`; "all" is every
# one, "none" the panel without a lever, the default; see
# WorstPanelGenerator.h). The Release application then opens it
# as its start-up panel (download.cpn in the designs folder of a fresh HOME)
# on the X display :N (Xvfb, which must be free), in a network namespace of
# its own (unshare -n). Columns:
#   count, weight  what the generator admitted and the reader's weight of it
#   first          start to first frame (ms), from the application's
#                  "vantor.phases" lines; cpu the processor time by then (ms)
#   rss            peak resident memory (VmHWM, MB) after the actions below
#   ping           the GUI's slowest answer to the window manager's pings
#                  (vantor-benchping) over the first second after the first
#                  frame, then over the --pings seconds after that (ms)
#   page, back     the slowest answer over the second after a click on the
#                  link to the second page, and on its link back (ms)
#   drag           the same after a drag of the fader (ms)
#   resize         the slowest answer while the view's window is resized
#                  --resizes times, 100 ms apart (vantor-benchdrive resize:
#                  each resize scales the panel again), and over the second
#                  after (ms)
# A first frame that never came within --timeout seconds, or a ping that was
# never answered, is "timeout".
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
display=""
build="$root/build-rel"
kinds=""
placement="full"
pings=3
levers=none
resizes=20
timeout=300
work=""
inside=0
args=("$@")
while [ $# -gt 0 ]; do
    case "$1" in
    --display) display="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --kinds) kinds="$2"; shift 2 ;;
    --placement) placement="$2"; shift 2 ;;
    --pings) pings="$2"; shift 2 ;;
    --levers) levers="$2"; shift 2 ;;
    --resizes) resizes="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --inside) inside=1; shift ;;
    -h | --help) sed -n '2,37p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "worst-panels.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ "$display" =~ ^[0-9]+$ ]] || { echo "worst-panels.sh: --display N is required" >&2; exit 2; }
[[ "$pings" =~ ^[0-9]+$ && "$timeout" =~ ^[0-9]+$ && "$resizes" =~ ^[0-9]+$ ]] ||
    { echo "worst-panels.sh: counts are whole numbers" >&2; exit 2; }
case "$placement" in full | ordinary | both) ;; *) echo "worst-panels.sh: placement full, ordinary or both" >&2; exit 2 ;; esac

app="$build/VantorRemote"
gen="$build/bench/vantor-worstpanel"
drive="$build/bench/vantor-benchdrive"
probe="$build/bench/vantor-benchping"
script=worst-panels.sh
# shellcheck source=bench/panel-runs.sh
source "$root/bench/panel-runs.sh"
require_built "$app" "$gen" "$drive" "$probe"
enter_namespace

[ -n "$kinds" ] || kinds="$("$gen" --kinds | tr ' ' ',')"
IFS=, read -r -a kind_list <<<"$kinds"
placements=("$placement")
[ "$placement" = both ] && placements=(full ordinary)

# The slowest answer while the view is resized, and over the second after.
resized() {
    local file="$work/resize-pings.txt"
    { "$probe" $((resizes / 10 + 2)) 2>>"$work/probe.log" || true; } >"$file" &
    local probing=$!
    "$drive" resize "$resizes" 100 >>"$work/drive.log" 2>&1 || true
    wait "$probing" || true
    awk '$1 == "pings" && $3 == "max" { m = $4 } END { print m == "" ? "timeout" : m }' "$file"
}
# The levers to run for a kind.
levers_of() {
    case "$levers" in
    none) echo none ;;
    all) "$gen" --levers --kind "$1" | tr ' ' '\n' ;;
    *) tr ',' '\n' <<<"$levers" | grep -x -F -f <("$gen" --levers --kind "$1" | tr ' ' '\n') || true ;;
    esac
}

format='%-16s %-9s %-11s %6s %6s %8s %8s %7s %8s %8s %8s %8s %8s %8s\n'
printf "$format" kind placement lever count weight first cpu rss ping pings page back drag resize
for kind in "${kind_list[@]}"; do
    for place in "${placements[@]}"; do
    for lever in $(levers_of "$kind"); do
        [ "$kind" = mixed ] && [ "$place" = ordinary ] && continue
        label="$kind-$place-$lever"
        folder="$work/gen-$label"
        line="$("$gen" --kind "$kind" --placement "$place" --lever "$lever" --demo "$root/demo" --out "$folder" \
            2>>"$work/gen.log")" || { say "no panel for $label"; continue; }
        count="$(awk '{ print $4 }' <<<"$line")"
        weight="$(awk '{ print $6 }' <<<"$line")"
        start_app "$folder/Worst.cpz" "$label"
        ping=- more=- page=- back=- drag=- resize=-
        if [ "$first" != timeout ]; then
            ping="$(answer)"
            more="$(slowest "$pings")"
            # The press goes to the link to the second page; the next to its
            # link back; then the fader is dragged.
            "$drive" press 1 0 >>"$work/drive.log" 2>&1 && page="$(answer)"
            "$drive" press 1 0 >>"$work/drive.log" 2>&1 && back="$(answer)"
            "$drive" drag 1 0 >>"$work/drive.log" 2>&1 && drag="$(answer)"
            [ "$resizes" = 0 ] || resize="$(resized)"
        fi
        rss="$(peak_rss)"
        stop_app "$label"
        printf "$format" "$kind" "$place" "$lever" "$count" "$weight" \
            "$first" "$cpu" "$rss" "$ping" "$more" "$page" "$back" "$drag" "$resize"
    done
    done
done
