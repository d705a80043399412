#!/usr/bin/env bash
# Installs what is missing, builds the application (no sanitizers) into build/
# and starts it. Without a downloaded panel it opens the built-in demo archive.
# The demo's devices are served by the simulator, started in a second terminal:
#   build/tools/devicesim/vantor-devicesim               processor (TCP 10055) and
#                                                         loudspeaker array (UDP 49494)
#   build/tools/devicesim/vantor-devicesim --amp-port 80  and the VoltariQ amplifier's
#                                                         REST side and stream (as root)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF
cmake --build "$build" --parallel "${VANTOR_JOBS:-$(nproc)}" --target VantorRemote vantor-devicesim
exec "$build/VantorRemote" "$@"
