#!/bin/sh
# Runs one test program in a network namespace of its own, with only its own
# loopback: fixed ports (port 80 of 127.0.0.84, the simulators' 10055, 49494)
# then never meet another test or another run on the same machine, and a user
# other than root may bind port 80 there. `unshare -r` maps the caller to root
# inside a user namespace of its own, which needs no privilege.
#   run-in-netns.sh PROGRAM [ARGS...]
if unshare -rn true 2>/dev/null; then
    exec unshare -rn sh -c 'ip link set lo up && exec "$0" "$@"' "$@"
fi
echo "run-in-netns.sh: no user and network namespace here; running on the shared loopback" >&2
exec "$@"
