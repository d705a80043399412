#!/usr/bin/env bash
# Measures the application on panels of one item showing a rich text shape,
# one line per shape and carrier.
#
#   bench/rich-text.sh --display N [--build DIR] [--shapes a,b,...]
#                      [--carriers a,b,...] [--runs 3] [--timeout 120]
#                      [--work DIR]
#
# vantor-richtextpanel writes each panel: one label, command button (its
# title, the "caption"), text link or panel link covering the canvas, showing
# the shape (`vantor-richtextpanel --shapes`; "plain" is a plain text, the
# baseline, always measured first for each carrier). The Release application
# then opens it as its start-up panel (download.cpn in a fresh HOME) on the
# X display :N (Xvfb, which must be free), in a network namespace of its own,
# as bench/worst-panels.sh runs it, --runs times (a first run of the plain
# panel, not shown, fills the caches the runs share). Columns, of the run of
# the median processor time:
#   chars   characters of the shape's text
#   check   processor time (ms) of the check a received panel passes before
#           it replaces the working one (vantor-richtextpanel runs it); a
#           received panel then opens as the start-up panel does
#   first   start to first frame (ms), from the "vantor.phases" lines
#   cpu     the processor time by the first frame (ms)
#   over    cpu over the plain panel's of the same carrier (ms)
#   rss     peak resident memory (VmHWM, MB) at the first frame
#   shown   "rich" when the item shows the text as read, "shortened" when
#           the application refused it (its warning in the log)
# A first frame that never came within --timeout seconds is "timeout".
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
display=""
build="$root/build-rel"
shapes=""
carriers=""
timeout=120
runs=3
work=""
inside=0
args=("$@")
while [ $# -gt 0 ]; do
    case "$1" in
    --display) display="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --shapes) shapes="$2"; shift 2 ;;
    --carriers) carriers="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --inside) inside=1; shift ;;
    -h | --help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "rich-text.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ "$display" =~ ^[0-9]+$ ]] || { echo "rich-text.sh: --display N is required" >&2; exit 2; }
[[ "$timeout" =~ ^[0-9]+$ && "$runs" =~ ^[1-9][0-9]*$ ]] ||
    { echo "rich-text.sh: --timeout and --runs are whole numbers" >&2; exit 2; }

app="$build/VantorRemote"
gen="$build/bench/vantor-richtextpanel"
drive="$build/bench/vantor-benchdrive"
script=rich-text.sh
# shellcheck source=bench/panel-runs.sh
source "$root/bench/panel-runs.sh"
require_built "$app" "$gen" "$drive"
enter_namespace

[ -n "$shapes" ] || shapes="$("$gen" --shapes | tr ' ' ',')"
[ -n "$carriers" ] || carriers="$("$gen" --carriers | tr ' ' ',')"
IFS=, read -r -a shape_list <<<"$shapes"
IFS=, read -r -a carrier_list <<<"$carriers"

# Runs the application once on the panel of SHAPE on CARRIER; sets chars,
# first, cpu, rss and shown.
measure_once() {
    local shape="$1" carrier="$2"
    local label="$shape-$carrier"
    local folder="$work/gen-$label"
    first=- cpu=- rss=- shown=- chars=- check=-
    local line
    line="$("$gen" --shape "$shape" --carrier "$carrier" --demo "$root/demo" --out "$folder" \
        2>>"$work/gen.log")" || { say "no panel for $label"; return 1; }
    chars="$(awk '{ print $4 }' <<<"$line")"
    check="$(awk '{ print $6 }' <<<"$line")"
    start_app "$folder/Worst.cpz" "$label"
    rss="$(peak_rss)"
    shown=rich
    grep -qi 'shortened\|shown as plain' "$app_log" && shown=shortened
    stop_app "$label"
}

# measure_once --runs times; keeps the run of the median processor time (a
# first frame that never came counts as the longest).
measure() {
    local results=() run
    for ((run = 0; run < runs; ++run)); do
        measure_once "$1" "$2" || return 1
        local key="$cpu"
        [[ "$key" =~ ^[0-9]+$ ]] || key=999999999
        results+=("$key $chars $check $first $cpu $rss $shown")
    done
    read -r _ chars check first cpu rss shown < <(printf '%s\n' "${results[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
}

format='%-18s %-10s %6s %6s %7s %7s %7s %6s %-9s\n'
printf "$format" shape carrier chars check first cpu over rss shown
measure_once plain "${carrier_list[0]}" || true
for carrier in "${carrier_list[@]}"; do
    plain=-
    if measure plain "$carrier"; then
        plain="$cpu"
        printf "$format" plain "$carrier" "$chars" "$check" "$first" "$cpu" 0 "$rss" "$shown"
    fi
    for shape in "${shape_list[@]}"; do
        [ "$shape" = plain ] && continue
        measure "$shape" "$carrier" || continue
        over=-
        [[ "$cpu" =~ ^[0-9]+$ && "$plain" =~ ^[0-9]+$ ]] && over=$((cpu - plain))
        printf "$format" "$shape" "$carrier" "$chars" "$check" "$first" "$cpu" "$over" "$rss" "$shown"
    done
done
