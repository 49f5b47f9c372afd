#!/usr/bin/env bash
# Runs a command inside a private X display (Xvfb with Mesa) with a window manager,
# which JUCE windows and OpenGL contexts need on a machine without a screen.
# An existing DISPLAY is used as it is.
set -euo pipefail

if [[ -n "${DISPLAY:-}" ]]; then
    exec "$@"
fi

for n in $(seq 90 140); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
        display=":$n"
        break
    fi
done

# Room for the editor at twice its size with a frame: a window larger than the screen would be
# shrunk by the window manager a moment after a test sized it.
Xvfb "$display" -screen 0 2560x2048x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $wm_pid $xvfb_pid 2>/dev/null || true' EXIT

for _ in $(seq 50); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

DISPLAY=$display openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5

DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 "$@"
