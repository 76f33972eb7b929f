#!/usr/bin/env bash
# veldar --help and --version answer without a display, and the help names the data folder that
# --data-dir chose.
set -euo pipefail
veldar=$1
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
help=$("$veldar" --data-dir /chosen/folder --help)
grep -q "^Data folder: /chosen/folder$" <<<"$help" || { echo "help: $help" >&2; exit 1; }
grep -q "GO/NG table (.gng)" <<<"$help" || { echo "help: $help" >&2; exit 1; }
[[ $("$veldar" --version) == "Veldar "* ]]
