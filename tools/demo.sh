#!/usr/bin/env bash
# Builds the four programs and shows them side by side in tmux: one key press starts all four,
# one ends them. With a program's name (sequential, threaded, locked, locked_wide), or without
# tmux, runs one program on its own.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh cmake ninja-build g++ tmux
cmake --preset release > /dev/null
cmake --build --preset release > /dev/null
bin=$PWD/build/release/programs
programs=(sequential threaded locked locked_wide)

if [[ $# -gt 0 ]]; then
  [[ -x "$bin/alarms_$1" ]] || { echo "no program alarms_$1; try: ${programs[*]}" >&2; exit 2; }
  exec "$bin/alarms_$1"
fi
if ! command -v tmux > /dev/null; then
  echo "tmux is not installed, so here is alarms_locked on its own." >&2
  exec "$bin/alarms_locked"
fi

# A pane must hold the 60 columns of a status line and the 6 rows of the title, plus its
# border line.
cols=$(tput cols 2> /dev/null || echo 80)
rows=$(tput lines 2> /dev/null || echo 24)
if ((cols >= 2 * 61 + 1 && rows >= 2 * 7 + 2)); then
  layout=tiled
elif ((cols >= 61 && rows >= 4 * 7 + 4)); then
  layout=even-vertical
else
  echo "The terminal ($cols x $rows) is too small for four panes; here is alarms_locked." >&2
  exec "$bin/alarms_locked"
fi

# A server of our own, so an enclosing tmux session and the user's settings stay out of it.
tmx=(tmux -L alarms-demo-$$ -f /dev/null)
"${tmx[@]}" new-session -d -s demo -x "$cols" -y "$rows" "$bin/alarms_${programs[0]}"
for program in "${programs[@]:1}"; do
  "${tmx[@]}" split-window -t demo "$bin/alarms_$program"
  "${tmx[@]}" select-layout -t demo "$layout"
done
for i in "${!programs[@]}"; do
  "${tmx[@]}" select-pane -t "demo:0.$i" -T "alarms_${programs[$i]}"
done
"${tmx[@]}" set-option -t demo pane-border-status top \; \
  set-option -t demo status-left "" \; \
  set-option -t demo status-right "" \; \
  set-option -t demo window-status-format "" \; \
  set-option -t demo window-status-current-format " one key goes to all four panes " \; \
  set-window-option -t demo synchronize-panes on
TMUX= exec "${tmx[@]}" attach -t demo
