#!/usr/bin/env bash
# Fails on what ties the source tree to one machine: symbolic links with absolute targets (or
# targets outside the tree), and files naming home, build-machine or source-tree folders.
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
root=$(pwd -P)
status=0
# The tracked files when this is a git checkout, else every file outside the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard)
else
  mapfile -d '' files < <(find . -path ./build -prune -o \( -type f -o -type l \) -print0)
fi
for file in "${files[@]}"; do
  [ -L "$file" ] || continue
  target=$(readlink "$file")
  resolved=$(cd "$(dirname "$file")" && realpath -m "$target")
  if [[ $target == /* || $resolved != "$root"/* ]]; then
    echo "symbolic link leaving the tree: $file -> $target" >&2
    status=1
  fi
done
pattern="(/home/[A-Za-z_]|/Users/[A-Za-z_]|/root/|/work/|$(printf '%s' "$root" | sed 's/[][\.*^$|+?(){}]/\\&/g'))"
regular=()
for file in "${files[@]}"; do
  [ -f "$file" ] && [ ! -L "$file" ] && [ "${file#./}" != tests/repository/check_tree.sh ] && regular+=("$file")
done
if printf '%s\0' "${regular[@]}" | xargs -0 grep -IEn "$pattern" >&2; then
  echo "machine paths in the files above" >&2
  status=1
fi
exit $status
