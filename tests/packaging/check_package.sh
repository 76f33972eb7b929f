#!/usr/bin/env bash
# Builds the Debian packages from a release build for /usr, checks them with lintian, unpacks them
# into a temporary root (nothing is installed on the system) and runs what they hold: the programs'
# --version and --help, loadctl against the packaged loadsim, and a host program built on the
# packaged Tavrix through its CMake package and through pkg-config.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/package
say() { echo "check-package: $*"; }
fail() { echo "check-package: FAILED: $*" >&2; exit 1; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELDAR_BUILD_TESTS=OFF -DVELDAR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/*.deb)
[ ${#debs[@]} -eq 2 ] || fail "expected the veldar and veldar-dev packages, got: ${debs[*]}"
say "built ${debs[*]}"

lintian --fail-on error "${debs[@]}" || fail "lintian reports errors"
say "lintian: no errors"

root=$(mktemp -d)
loadsim_pid=""
cleanup() {
  [ -n "$loadsim_pid" ] && kill "$loadsim_pid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
version=$(dpkg-deb -f "${debs[0]}" Version)
libdir=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
export LD_LIBRARY_PATH=$libdir QT_QPA_PLATFORM=offscreen VELDAR_NO_PORT_SCAN=1
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$root/runtime}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

[ "$("$root/usr/bin/veldar" --version 2>/dev/null)" = "Veldar $version" ] || fail "veldar --version"
"$root/usr/bin/loadctl" --help | grep -q "^usage: loadctl" || fail "loadctl --help"
[ "$("$root/usr/bin/loadsim" --version)" = "loadsim $version" ] || fail "loadsim --version"
for page in veldar loadctl loadsim; do
  [ -s "$root/usr/share/man/man1/$page.1.gz" ] || fail "no man page for $page"
done
[ -s "$root/usr/share/veldar/LoadType.dat" ] || fail "no LoadType.dat in share/veldar"
say "installed programs answer --version and --help"

data=$root/data
mkdir -p "$data"
"$root/usr/bin/loadsim" --data-dir "$data" --load COM1 >"$root/loadsim.out" &
loadsim_pid=$!
for _ in $(seq 100); do grep -q "^COM1=" "$data/Ports.map" 2>/dev/null && break; sleep 0.1; done
identity=$("$root/usr/bin/loadctl" --data-dir "$data" --port COM1 identify) || fail "loadctl identify"
grep -q "^model: " <<<"$identity" || fail "loadctl identify printed: $identity"
say "loadctl identify against loadsim: $(head -1 <<<"$identity")"

cmake -S tests/packaging/host -B "$root/host-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$root/host-cmake" >/dev/null
"$root/host-cmake/tavrix_host" || fail "host built with find_package(Tavrix)"
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root" pkg-config --cflags --libs tavrix)
# shellcheck disable=SC2086
g++ -std=c++20 tests/packaging/host/main.cpp $flags -o "$root/host-pkg-config"
"$root/host-pkg-config" || fail "host built with pkg-config"
say "a host program builds on the packaged Tavrix with find_package and with pkg-config"
