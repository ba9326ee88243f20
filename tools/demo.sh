#!/usr/bin/env bash
# Builds the four programs and shows them side by side in tmux: one key press starts all four,
# one ends them. With a program's name (one of tools/programs.sh: sequential, ...), or without
# tmux, runs one program on its own.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh cmake ninja-build g++ tmux python3
cmake --preset release > /dev/null
cmake --build --preset release > /dev/null
bin=$PWD/build/release/programs
read -ra programs <<< "$(tools/programs.sh)"
# Where four panes cannot be shown, the one that shows the lesson's answer: threads and a lock.
read -r alone _ <<< "$(tools/programs.sh DRIVER=threaded DISPLAY_LOCK=1)"

if [[ $# -gt 0 ]]; then
  [[ -x "$bin/alarms_$1" ]] || { echo "no program alarms_$1; try: ${programs[*]}" >&2; exit 2; }
  exec "$bin/alarms_$1"
fi
if ! command -v tmux > /dev/null; then
  echo "tmux is not installed, so here is alarms_$alone on its own." >&2
  exec "$bin/alarms_$alone"
fi

# A pane must hold the 60 columns of a status line and the 6 rows of the title, plus its
# border line; the README names the same sizes.
cols=$(tput cols 2> /dev/null || echo 80)
rows=$(tput lines 2> /dev/null || echo 24)
if ((cols >= 2 * 61 + 1 && rows >= 2 * 7 + 2)); then
  layout=tiled
elif ((cols >= 61 && rows >= 4 * 7 + 4)); then
  layout=even-vertical
else
  echo "The terminal ($cols x $rows) is too small for four panes: they need at least" \
    "123 x 16 (columns x rows), or 61 x 32 stacked. Here is alarms_$alone on its own." >&2
  exec "$bin/alarms_$alone"
fi

# A server of our own, so an enclosing tmux session and the user's settings stay out of it.
# It ends with the demo however the demo ends: with no client left (detached, or the terminal
# closed) the session is destroyed, which hangs up its programs, and the server exits; the trap
# covers the rest.
tmx=(tmux -L "alarms-demo-$$" -f /dev/null)
trap '"${tmx[@]}" kill-server 2> /dev/null || true' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

leave="Ctrl-C or Ctrl-b d ends the demo"
echo "Four programs side by side: one key starts all four, one more at their closing prompt" \
  "ends them. To leave earlier: Ctrl-C or Ctrl-b d (or close the terminal); the four programs" \
  "end with the demo."
pane() { printf 'exec %q' "$bin/alarms_$1"; }
chain=(new-session -s demo "$(pane "${programs[0]}")"
  \; set-option -s exit-unattached on
  \; set-option -t demo destroy-unattached on)
for program in "${programs[@]:1}"; do
  chain+=(\; split-window -t demo "$(pane "$program")" \; select-layout -t demo "$layout")
done
for i in "${!programs[@]}"; do
  chain+=(\; select-pane -t "demo:0.$i" -T "alarms_${programs[$i]}")
done
chain+=(\; set-option -t demo pane-border-status top
  \; set-option -t demo status-left ""
  \; set-option -t demo status-right ""
  \; set-option -t demo window-status-format ""
  \; set-option -t demo window-status-current-format " one key to all panes; $leave "
  \; set-window-option -t demo synchronize-panes on)
SHELL=/bin/sh TMUX= "${tmx[@]}" "${chain[@]}"
