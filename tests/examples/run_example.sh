#!/usr/bin/env bash
# Runs an example host (argument 2) against one load simulated by loadsim (argument 1): it must
# name the model, set CC 1 A with the input on and print readings.
set -euo pipefail
loadsim=$1 example=$2
data=$(mktemp -d)
"$loadsim" --data-dir "$data" --load COM1 >"$data/loadsim.out" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$data"' EXIT
for _ in $(seq 100); do grep -q "^COM1=" "$data/Ports.map" 2>/dev/null && break; sleep 0.1; done
device=$(sed -n 's/^COM1=//p' "$data/Ports.map")
[ -n "$device" ] || { echo "loadsim did not start" >&2; exit 1; }
out=$("$example" "$device")
echo "$out"
grep -q "^model: V" <<<"$out"
grep -q "^CC 1 A, input on: done$" <<<"$out"
[ "$(grep -c "^reading: " <<<"$out")" -eq 3 ]
