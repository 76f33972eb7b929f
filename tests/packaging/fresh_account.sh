#!/usr/bin/env bash
# Run by check_package.sh as one user with an empty $HOME and no display: the programs unpacked
# under $ROOT/usr must work in any order on the fresh account, keep the user's files in
# ~/.local/share/veldar and read the shipped data from $ROOT/usr/share/veldar.
set -euo pipefail
bin=$ROOT/usr/bin
user_data=$HOME/.local/share/veldar
say() { echo "  $(id -un 2>/dev/null || id -u): $*"; }
fail() { echo "  FAILED as $(id -u): $*" >&2; exit 1; }
sim=""
trap '[ -n "$sim" ] && kill $sim 2>/dev/null; wait 2>/dev/null || true' EXIT

# Help and version need no display and name the data folder --data-dir chose.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
help=$("$bin/veldar" --help 2>&1) || fail "veldar --help: $help"
grep -q "Data folder: $user_data$" <<<"$help" || fail "veldar --help names another data folder: $help"
help=$("$bin/veldar" --data-dir "$HOME/elsewhere" --help 2>&1) || fail "veldar --data-dir --help: $help"
grep -q "Data folder: $HOME/elsewhere$" <<<"$help" || fail "veldar --help ignores --data-dir: $help"
[ "$("$bin/veldar" --version 2>&1)" = "Veldar $VERSION" ] || fail "veldar --version"
[ "$("$bin/loadsim" --version)" = "loadsim $VERSION" ] || fail "loadsim --version"
"$bin/loadctl" --help | grep -q "^usage: loadctl" || fail "loadctl --help"
say "veldar --help and --version answer without a display"

# loadsim and loadctl before veldar ever ran: the port map goes to the user's folder.
"$bin/loadsim" --load COM1 >"$HOME/loadsim.out" &
sim=$!
for _ in $(seq 100); do grep -q "^COM1=" "$user_data/Ports.map" 2>/dev/null && break; sleep 0.1; done
grep -q "^COM1=" "$user_data/Ports.map" || fail "loadsim did not write $user_data/Ports.map"
sweep=(sweep --mode cc --start 0.5 --stop 1 --step 0.5 --delay 0.3)
"$bin/loadctl" --port COM1 identify | grep -q "^model: " || fail "loadctl identify"
"$bin/loadctl" --port COM1 "${sweep[@]}" >/dev/null || fail "loadctl sweep on a fresh account"
mkdir "$HOME/only-map"
cp "$user_data/Ports.map" "$HOME/only-map/"
"$bin/loadctl" --data-dir "$HOME/only-map" --port COM1 "${sweep[@]}" >/dev/null ||
  fail "loadctl sweep with a --data-dir holding only Ports.map"
say "loadctl's procedures run before any veldar start, also with --data-dir holding only Ports.map"

# veldar on the fresh account, offscreen, opens a GO/NG table; a second start hands it another.
export QT_QPA_PLATFORM=offscreen
"$bin/veldar" --quit-after 9000 "$ROOT/one.gng" >"$HOME/veldar.out" 2>&1 &
first=$!
for _ in $(seq 100); do grep -q "^veldar: opened $ROOT/one.gng$" "$HOME/veldar.out" && break; sleep 0.1; done
grep -q "^veldar: opened $ROOT/one.gng$" "$HOME/veldar.out" || fail "veldar did not open the table: $(cat "$HOME/veldar.out")"
second=$("$bin/veldar" "$ROOT/two.gng" 2>&1) || fail "the second start: $second"
grep -q "^veldar: handed $ROOT/two.gng to the Veldar already running on $user_data$" <<<"$second" ||
  fail "the second start printed: $second"
wait $first || fail "veldar ended with an error: $(cat "$HOME/veldar.out")"
grep -q "^veldar: opened $ROOT/two.gng$" "$HOME/veldar.out" || fail "the running veldar did not open the handed table"
say "veldar opened a GO/NG table offscreen, and the one a second start handed it"

# The user's folder holds the user's files; the shipped read-only data stays shared.
[ -f "$user_data/Config.dat" ] || fail "the first start did not copy Config.dat"
for shipped in LoadType.dat CountryName.Txt icon.png; do
  [ ! -e "$user_data/$shipped" ] || fail "the first start copied $shipped into the user's folder"
done
say "the user's folder holds Config.dat and Ports.map, the shipped data stays in /usr/share/veldar"
