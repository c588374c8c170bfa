#!/usr/bin/env bash
# Runs a command inside a private session bus with an unlocked secret service of its own
# (gnome-keyring over a scratch folder), as a desktop session has. Both end with the command.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
status=0
dbus-run-session -- bash -c \
  'printf "domovia-test" | gnome-keyring-daemon --unlock --daemonize --components=secrets >/dev/null && exec "$@"' \
  with-keyring "$@" 2> >(grep -v "Failed to set fd limit" >&2) || status=$?
exit $status
