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
# bench/worst-panels.sh runs it (bench/panel-runs.sh). Columns:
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
script=picture-panels.sh
# shellcheck source=bench/panel-runs.sh
source "$root/bench/panel-runs.sh"
require_built "$app" "$gen" "$drive" "$probe"
enter_namespace
memory() { awk -v key="$2:" '$1 == key { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }

format='%-12s %6s %6s %8s %8s %6s %8s %8s %6s %6s\n'
printf "$format" panel count weight first cpu rss ping page after peak
for panel in backgrounds:50:1920x1080 icons:400:64x64; do
    IFS=: read -r pictures count size <<<"$panel"
    folder="$work/gen-$pictures"
    line="$("$gen" --pictures "$pictures" --count "$count" --size "$size" --demo "$root/demo" \
        --out "$folder" 2>>"$work/gen.log")" || { say "no panel for $pictures"; continue; }
    weight="$(awk '{ print $5 }' <<<"$line")"
    pages="$(awk '{ print $7 }' <<<"$line")"
    rss=- ping=- page=- after=- peak=-
    start_app "$folder/Worst.cpz" "$pictures"
    if [ "$first" != timeout ]; then
        rss="$(memory "$app_pid" VmRSS)"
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
    if alive "$app_pid"; then
        after="$(memory "$app_pid" VmRSS)"
        peak="$(memory "$app_pid" VmHWM)"
    fi
    stop_app "$pictures"
    printf "$format" "$pictures" "$count" "$weight" "$first" "$cpu" "$rss" "$ping" "$page" "$after" "$peak"
done
