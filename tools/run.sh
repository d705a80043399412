#!/usr/bin/env bash
# Installs what is missing, builds the application (no sanitizers) into build/
# and starts it. Without a downloaded panel it opens the built-in demo archive.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF
cmake --build "$build" --parallel "${VANTOR_JOBS:-$(nproc)}" --target VantorRemote vantor-devicesim
exec "$build/VantorRemote" "$@"
