# Sourced by the scripts that open windows. Without a display it starts a
# virtual one (Xvfb) with a window manager (openbox), both stopped when the
# script exits (their pids are in `cleanup`), and it quiets the toolkit's
# accessibility bus and settings backend, which a test run has no use for.
cleanup=()
trap 'for pid in "${cleanup[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  cleanup+=($!)
  export DISPLAY=$display
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  openbox >/dev/null 2>&1 &
  cleanup+=($!)
fi
export GTK_A11Y=none GSETTINGS_BACKEND=memory
