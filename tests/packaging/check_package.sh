#!/usr/bin/env bash
# Builds the Debian packages from a release build for /usr with Debian's hardening flags and checks
# them: lintian without errors or warnings, the AppStream data, the libraries' exports and the
# packages' dependencies. Then it unpacks them into a temporary root (nothing is installed on the
# system) and runs what they hold, once as root and once as a fresh unprivileged user with an empty
# home: veldar --help without a display, loadsim and loadctl's procedures before any veldar start
# (with the user's folder and with a --data-dir holding only Ports.map), veldar offscreen with a
# GO/NG table to open and a second start handing it another one; the unpacked /usr must come out
# unchanged. Last, each library's example host is built from the library packages alone, with
# pkg-config and with find_package, and run against the packaged loadsim.
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$(pwd)
build=build/package
say() { echo "check-package: $*"; }
fail() { echo "check-package: FAILED: $*" >&2; exit 1; }

# Debian's hardening flags (stack protector, fortify, format checks, full RELRO with bindnow).
flag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(flag CPPFLAGS) $(flag CFLAGS)" -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flag LDFLAGS)" \
  -DVELDAR_BUILD_TESTS=OFF -DVELDAR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb() { local found=("$build/$1"_*.deb); [ -f "${found[0]}" ] || fail "no package $1"; echo "${found[0]}"; }
packages=(veldar libtavrix0 libsenvoro0 libtavrix-dev libsenvoro-dev)
debs=()
for package in "${packages[@]}"; do debs+=("$(deb "$package")"); done
[ "$(ls "$build"/*.deb | wc -l)" -eq ${#packages[@]} ] || fail "unexpected packages: $(ls "$build"/*.deb)"
version=$(dpkg-deb -f "$(deb veldar)" Version)
say "built ${packages[*]} $version"

lintian --fail-on error,warning "${debs[@]}" || fail "lintian reports errors or warnings"
say "lintian: no errors, no warnings"

for library in tavrix senvoro; do
  depends=$(dpkg-deb -f "$(deb "lib$library-dev")" Depends)
  [ "$depends" = "lib${library}0 (= $version)" ] || fail "lib$library-dev depends on: $depends"
done
grep -q "libtavrix0" <<<"$(dpkg-deb -f "$(deb veldar)" Depends)" || fail "veldar does not depend on libtavrix0"
for package in "${packages[@]}"; do
  control=$(mktemp -d)
  dpkg-deb -e "$(deb "$package")" "$control"
  ! grep -qs ldconfig "$control"/postinst "$control"/postrm "$control"/preinst "$control"/prerm ||
    fail "$package calls ldconfig in a maintainer script"
  rm -rf "$control"
done
say "the -dev packages depend only on their library; no maintainer script calls ldconfig"

root=$(mktemp -d)
chmod 755 "$root"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
for package in "${debs[@]}"; do dpkg-deb -x "$package" "$root"; done
libdir=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# Hardening and exports of what the packages hold.
for binary in "$root"/usr/bin/veldar "$root"/usr/bin/loadctl "$libdir"/libtavrix.so.0 "$libdir"/libsenvoro.so.0; do
  readelf -d "$binary" | grep -q "FLAGS.*NOW" || fail "$binary is not linked with bindnow"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$binary has no RELRO"
done
nm -D "$root"/usr/bin/loadctl | grep -q "_chk@" || fail "loadctl is not built with fortified functions"
for library in tavrix senvoro; do
  foreign=$(nm -D --defined-only "$libdir/lib$library.so.0" | c++filt | awk '$2 != "A"' | grep -v " $library::" || true)
  [ -z "$foreign" ] || fail "lib$library exports more than its API: $foreign"
  ! nm -D --defined-only "$libdir/lib$library.so.0" | c++filt | grep -q "::Impl::" || fail "lib$library exports Impl"
done
say "bindnow, RELRO and fortify are in; the libraries export only their namespaces"

appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null || fail "AppStream data"
[ -s "$root/usr/share/icons/hicolor/scalable/apps/veldar.svg" ] || fail "no scalable icon"
grep -q dialout "$root/usr/share/doc/veldar/README.Debian" || fail "no dialout note in the package docs"
for page in veldar loadctl loadsim; do
  [ -s "$root/usr/share/man/man1/$page.1.gz" ] || fail "no man page for $page"
done
[ -s "$root/usr/share/veldar/LoadType.dat" ] || fail "no LoadType.dat in share/veldar"
say "AppStream data valid; SVG icon, dialout note and man pages present"

# Two GO/NG tables of one and two steps (CC 1 A read as current within 0.95..1.05 A, ...).
gng() {
  /usr/bin/python3 -c 'import struct,sys
steps=int(sys.argv[2])
rows=b"".join(struct.pack("<BdBBddd",2,1.0,0,2,1.05,0.95,1.0) for _ in range(steps))
open(sys.argv[1],"wb").write(struct.pack("<i",steps)+rows)' "$1" "$2"
}
gng "$root/one.gng" 1
gng "$root/two.gng" 2
chmod 644 "$root"/*.gng
(cd "$root/usr" && find . -printf '%p %s %T@ %m\n' | sort) >"$root/usr.before"

# Runs the installed programs as user `uid` (0 for root) with an empty home and no display.
run_as() {
  local uid=$1 home=$root/home-$1
  mkdir -m 700 "$home" "$home/runtime"
  chown -R "$uid:$uid" "$home"
  local prefix=()
  [ "$uid" -ne 0 ] && prefix=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
  "${prefix[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
    LD_LIBRARY_PATH="$libdir" VELDAR_NO_PORT_SCAN=1 ROOT="$root" VERSION="$version" \
    bash "$source/tests/packaging/fresh_account.sh" || fail "as user $uid: see above"
}
run_as 0
say "as root: every program works on a fresh account"
run_as 65534
say "as an unprivileged user: every program works on a fresh account"

(cd "$root/usr" && find . -printf '%p %s %T@ %m\n' | sort) >"$root/usr.after"
diff "$root/usr.before" "$root/usr.after" || fail "something was written under /usr"
say "nothing was written under /usr"

# The library packages alone: each example host built with pkg-config and with find_package.
dev=$root/dev
mkdir "$dev"
for package in libtavrix0 libsenvoro0 libtavrix-dev libsenvoro-dev; do dpkg-deb -x "$(deb "$package")" "$dev"; done
devlib=$dev/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
sim=$root/sim
mkdir "$sim"
LD_LIBRARY_PATH=$libdir VELDAR_NO_PORT_SCAN=1 "$root/usr/bin/loadsim" --data-dir "$sim" --load COM1 >"$sim/out" &
pids+=($!)
for _ in $(seq 100); do grep -q "^COM1=" "$sim/Ports.map" 2>/dev/null && break; sleep 0.1; done
device=$(sed -n 's/^COM1=//p' "$sim/Ports.map")
for library in tavrix senvoro; do
  package=${library^}
  examples=$dev/usr/share/doc/lib$library-dev/examples
  flags=$(PKG_CONFIG_PATH="$devlib/pkgconfig" pkg-config --cflags --libs "$library")
  # shellcheck disable=SC2086
  g++ "$examples/${library}_example.cpp" $flags -o "$root/$library-pkg-config" || fail "$library with pkg-config"
  cmake -S "$examples" -B "$root/$library-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$dev/usr" >/dev/null
  cmake --build "$root/$library-cmake" >/dev/null || fail "$library with find_package($package)"
  for host in "$root/$library-pkg-config" "$root/$library-cmake/${library}_example"; do
    out=$(LD_LIBRARY_PATH=$devlib VELDAR_NO_PORT_SCAN=1 "$host" "$device") || fail "$host: $out"
    grep -q "^CC 1 A, input on: done" <<<"$out" || fail "$host printed: $out"
  done
  say "lib$library-dev: the example host builds with pkg-config and find_package($package) and drives loadsim"
done
