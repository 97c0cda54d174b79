#!/usr/bin/env bash
# Captures the program's own windows as PNG files: starts Xvfb on a free
# display with scratch data folders, makes two short clips, starts each
# window, waits until the process's form dump (VC_FORM_DUMP) shows it and
# captures that window by its X id. Everything it started is ended by id.
#
#   tools/windows/program_screenshots.sh [-o DIR]   (default build/screenshots)
#
# Pictures: converter.png (two clips queued), converter-settings-menu.png
# (its Settings menu open through the menu bar, the Dark Mode submenu
# beside it), about-box.png (Help > About), options-dialog.png (Convert
# pressed), task-list.png (the two clips' task finished, a long clip's task
# queued and paused by the task panel's Pause), encoding-window.png (the
# paused task's job in a "-encoder" window, mid-encode) and message-box.png
# (Cancel pressed in that window: its question). A picture that comes out of
# one colour (GL content missing) fails the run. BUILD_DIR names the
# program's build folder (default build, configured and built here like
# tools/run.sh does).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
OUT=build/screenshots
while [ $# -gt 0 ]; do
  case $1 in
    -o | --out) OUT=$2; shift 2 ;;
    -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "program_screenshots: unknown argument $1" >&2; exit 2 ;;
  esac
done

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v import >/dev/null || missing+=(imagemagick)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=''
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq && $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

BUILD=${BUILD_DIR:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
if [ ! -x "$BUILD/bin/videoconverter" ]; then
  VC_TESTS=0 tools/setup.sh
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVC_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
fi
PROG=$BUILD/bin/videoconverter
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/vc-shots.XXXXXX")
PIDS=()
XVFB_PID=''
# A window may answer a termination request with a question (an encode that
# runs): what has not ended after a few seconds is killed.
cleanup() {
  local p i alive
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for i in $(seq 50); do
    alive=''
    for p in "${PIDS[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ -n "$alive" ] || break
    sleep 0.1
  done
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -z "$XVFB_PID" ] || { kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; }
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

. "$ROOT/tools/free_display.sh"
DISPLAY_NO=$(free_display) || DISPLAY_NO=''
[ -n "$DISPLAY_NO" ] || { echo "program_screenshots: no free display" >&2; exit 1; }
Xvfb ":$DISPLAY_NO" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NO" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 VC_HEADLESS=0
for _ in $(seq 50); do
  import -window root -silent png:/dev/null 2>/dev/null && break
  sleep 0.1
done
export XDG_DATA_HOME=$SCRATCH/data XDG_CONFIG_HOME=$SCRATCH/config XDG_CACHE_HOME=$SCRATCH/cache
export VC_FORM_DUMP=$SCRATCH/dump
mkdir -p "$VC_FORM_DUMP" "$SCRATCH/clips"

make_clip() {  # make_clip <file> <seconds>
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$1"
}
make_clip "$SCRATCH/clips/a.mp4" 2
make_clip "$SCRATCH/clips/b.mp4" 2
# The long clip whose task is paused while it encodes, made meanwhile.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=120" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=120" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$SCRATCH/clips/long.mp4" &
LONG_CLIP=$!
PIDS+=("$LONG_CLIP")

# dump_of <pid>: the process's current form dump (empty when none yet).
dump_of() { cat "$VC_FORM_DUMP/forms-$1.txt" 2>/dev/null || true; }
# dump_has <pid> <extended regex>: whether the dump matches now.
dump_has() {
  # grep reads the whole dump (with -q it could end the pipe early, which
  # pipefail reports as a failure)
  dump_of "$1" | grep -E -- "$2" >/dev/null
}
# wait_dump <pid> <extended regex> [seconds] [quiet]: waits until the dump
# matches; says why when it does not, unless quiet.
wait_dump() {
  local pid=$1 re=$2 secs=${3:-60} quiet=${4:-} i
  for i in $(seq $((secs * 10))); do
    dump_has "$pid" "$re" && return 0
    kill -0 "$pid" 2>/dev/null || { echo "program_screenshots: process $pid ended" >&2; return 1; }
    sleep 0.1
  done
  [ -n "$quiet" ] && return 1
  echo "program_screenshots: timed out waiting for /$re/ in the dump of $pid" >&2
  dump_of "$pid" >&2
  return 1
}
# A progress bar (a task item's or an encoding window's) past its start.
MOVED_BAR='^control TFrameSmallProgress "[^"]*" [-0-9,]+ "([1-9][0-9]*(\.[0-9])?|0\.[1-9])%"'
# other_form <pid> <window id>: the X id of a shown form other than that one.
other_form() {
  dump_of "$1" | awk -v own="$2" '$1 == "form" && $2 != own { print $2; exit }'
}
# first_button_centre <pid> <window id>: "x y" of the first button of that form.
first_button_centre() {
  dump_of "$1" | awk -v id="$2" '$1 == "form" { inside = ($2 == id); next }
    inside && $1 == "control" && $2 ~ /Button$/ { split($4, r, ","); printf "%d %d\n", (r[1] + r[3]) / 2, (r[2] + r[4]) / 2; exit }'
}
# form_id <pid> <caption regex>: the X id of the newest shown form whose
# caption matches.
form_id() {
  dump_of "$1" | awk -v re="$2" '$1 == "form" { c = $0; sub(/^form [0-9]+ "/, "", c); sub(/".*/, "", c); if (c ~ re) id = $2 } END { print id }'
}
# control_centre <pid> <control name>: "x y" in screen pixels.
control_centre() {
  dump_of "$1" | awk -v name="\"$2\"" '$1 == "control" && $3 == name { split($4, r, ","); printf "%d %d\n", (r[1] + r[3]) / 2, (r[2] + r[4]) / 2; exit }'
}
# caption_centre <pid> <control name> <caption>: "x y" of the control of that
# name showing that caption.
caption_centre() {
  dump_of "$1" | awk -v name="\"$2\"" -v cap="\"$3\"" '$1 == "control" && $3 == name && index($0, " " cap " ") { split($4, r, ","); printf "%d %d\n", (r[1] + r[3]) / 2, (r[2] + r[4]) / 2; exit }'
}
# form_rect <pid> <window id>: the form's "left,top,right,bottom".
form_rect() {
  dump_of "$1" | awk -v id="$2" '$1 == "form" && $2 == id { for (i = 3; i <= NF; i++) if ($i ~ /^-?[0-9]+,-?[0-9]+,-?[0-9]+,-?[0-9]+$/) { print $i; exit } }'
}
# click <pid> <window id> <control name>
click() {
  local xy
  xy=$(control_centre "$1" "$3")
  [ -n "$xy" ] || { echo "program_screenshots: no control $3 in the dump of $1" >&2; return 1; }
  xdotool windowfocus --sync "$2" mousemove --sync $xy click 1
}
# shot_rect <left,top,right,bottom> <file>: captures that part of the screen.
shot_rect() {
  local l t r b
  IFS=, read -r l t r b <<<"$1"
  import -window root -silent -crop "$((r - l))x$((b - t))+$l+$t" +repage "$OUT/$2"
  echo "  $OUT/$2"
}
# shot <window id> <file>: captures the window; one colour means nothing was drawn.
shot() {
  import -window "$1" -silent "$OUT/$2"
  local sd
  sd=$(convert "$OUT/$2" -format '%[fx:standard_deviation]' info:)
  if awk -v s="$sd" 'BEGIN { exit !(s < 0.002) }'; then
    echo "program_screenshots: $2 is of one colour (window content not captured)" >&2
    return 1
  fi
  echo "  $OUT/$2"
}

echo "== converter window"
"$PROG" "$SCRATCH/clips/a.mp4" "$SCRATCH/clips/b.mp4" >"$SCRATCH/converter.log" 2>&1 &
CONV=$!
PIDS+=("$CONV")
wait_dump "$CONV" ' "a" ' && wait_dump "$CONV" ' "b" '
sleep 1  # thumbnails arrive from the loader
CONV_WIN=$(form_id "$CONV" '.')
shot "$CONV_WIN" converter.png

echo "== converter with its Settings menu open"
# The drawn menu is a window of its own over the converter's: the screen's
# picture of the converter's rectangle shows both.
xy=$(caption_centre "$CONV" MenuBarItem Settings)
[ -n "$xy" ] || { echo "program_screenshots: no Settings menu in the bar" >&2; exit 1; }
xdotool windowfocus --sync "$CONV_WIN" mousemove --sync $xy click 1
wait_dump "$CONV" '^control TFrameListItem "Menu_DarkMode"'
xy=$(control_centre "$CONV" Menu_DarkMode)
xdotool mousemove --sync $xy click 1  # its submenu open beside it
wait_dump "$CONV" '^control TFrameListItem "Menu_DarkMode_True"'
sleep 1
shot_rect "$(form_rect "$CONV" "$CONV_WIN")" converter-settings-menu.png
xdotool key Escape key Escape
for _ in $(seq 100); do [ "$(dump_of "$CONV" | grep -c '^form ')" -le 1 ] && break; sleep 0.1; done

echo "== About box"
xy=$(caption_centre "$CONV" MenuBarItem Help)
xdotool windowfocus --sync "$CONV_WIN" mousemove --sync $xy click 1
wait_dump "$CONV" '^control TFrameListItem "Menu_Help_About"'
xy=$(control_centre "$CONV" Menu_Help_About)
xdotool mousemove --sync $xy click 1
ABOUT_WIN=''
for _ in $(seq 300); do
  ABOUT_WIN=$(dump_of "$CONV" | awk -v own="$CONV_WIN" '$1 == "form" && $2 != own && $3 != "\"\"" { print $2; exit }')
  [ -n "$ABOUT_WIN" ] && break
  sleep 0.1
done
[ -n "$ABOUT_WIN" ] || { echo "program_screenshots: Help > About opened nothing" >&2; exit 1; }
sleep 1
shot "$ABOUT_WIN" about-box.png
xdotool windowfocus --sync "$ABOUT_WIN" key Escape
for _ in $(seq 100); do dump_of "$CONV" | grep -q "^form $ABOUT_WIN " || break; sleep 0.1; done

echo "== options dialog"
click "$CONV" "$CONV_WIN" BtnConvert
for _ in $(seq 600); do
  [ "$(dump_of "$CONV" | grep -c '^form ')" -ge 2 ] && break
  sleep 0.1
done
DLG_WIN=$(dump_of "$CONV" | awk '$1 == "form" { id = $2; exit } END { print id }')
[ -n "$DLG_WIN" ] && [ "$DLG_WIN" != "$CONV_WIN" ] || { echo "program_screenshots: Convert opened no dialog" >&2; exit 1; }
sleep 1
shot "$DLG_WIN" options-dialog.png
# OK (Return) hands the task over: the converter starts the task list and ends.
for _ in $(seq 10); do
  xdotool windowfocus --sync "$DLG_WIN"
  sleep 1
  xdotool key Return
  for _ in $(seq 100); do dump_of "$CONV" | grep -q "^form $DLG_WIN " || break; sleep 0.1; done
  dump_of "$CONV" | grep -q "^form $DLG_WIN " || break
done

echo "== task list"
# The task list is the converter's child and outlives it: its dump is the
# one no process above started.
task_list_pid() {
  local f p
  for f in "$VC_FORM_DUMP"/forms-*.txt; do
    [ -e "$f" ] || continue
    p=${f##*/forms-}; p=${p%.txt}
    [ "$p" != "$CONV" ] && { echo "$p"; return 0; }
  done
  return 1
}
TL=''
for _ in $(seq 600); do TL=$(task_list_pid) && break; sleep 0.1; done
[ -n "$TL" ] || { echo "program_screenshots: no task list window" >&2; exit 1; }
PIDS+=("$TL")
wait_dump "$TL" '"Finished"' 300
TL_WIN=$(form_id "$TL" '.')

# The long clip is queued from the command line: the task list window holds
# the list's marker, so the task lands in its folder and the window starts it.
wait "$LONG_CLIP"
VC_HEADLESS=1 "$PROG" "$SCRATCH/clips/long.mp4" >"$SCRATCH/queue.log" 2>&1 &
QUEUER=$!
PIDS+=("$QUEUER")
# Pause takes once the encode runs: pressed after the progress has moved
# and the panel's time has come off zero.
wait_dump "$TL" "$MOVED_BAR" 300
wait_dump "$TL" '"encoder_elapsed" [-0-9,]+ "[^"]*[1-9]' 300
paused=''
for _ in $(seq 5); do
  click "$TL" "$TL_WIN" Pause
  if wait_dump "$TL" '^control [^ ]+ "Pause" [-0-9,]+ "[^"]*Resume' 10 quiet; then paused=1; break; fi
done
[ -n "$paused" ] || { echo "program_screenshots: Pause did not take" >&2; dump_of "$TL" >&2; exit 1; }
wait_dump "$TL" '"Paused"' 30
sleep 1
shot "$TL_WIN" task-list.png
# The queuing process waits for the task; it is not needed any more.
kill "$QUEUER" 2>/dev/null || true

echo "== encoding window"
# The paused task's job in a window of its own: its stored parameter string
# with the project the task list built for it (copied) and a scratch output.
TASK_DATA=$(grep -l 'long\.mp4' "$XDG_DATA_HOME"/videoconverter/Versions/1.0/TaksList/*/TaskData | head -n 1 || true)
PROJECT=$(find "$XDG_CACHE_HOME" -name long.kiv | head -n 1)
[ -n "$TASK_DATA" ] && [ -n "$PROJECT" ] || { echo "program_screenshots: the paused task's data is missing" >&2; exit 1; }
mkdir -p "$SCRATCH/encoder"
cp "$PROJECT" "$SCRATCH/encoder/long.kiv"
# (TaskData's lines end in CR LF.)
PARAMS=$(tr -d '\r' <"$TASK_DATA" | sed -n 's/^Params=//p' | head -n 1 |
  awk -F'|' -v OFS='|' -v p="$SCRATCH/encoder/long.kiv" -v o="$SCRATCH/encoder/long-out.mp4" '{ $1 = p; $3 = o; print }')
"$PROG" -encoder "$PARAMS" >"$SCRATCH/encoder.log" 2>&1 &
ENC=$!
PIDS+=("$ENC")
wait_dump "$ENC" '"encoder_cancel"' 60
wait_dump "$ENC" "$MOVED_BAR" 300
sleep 1  # the preview shows the encoder's picture twice a second
ENC_WIN=$(form_id "$ENC" '.')
shot "$ENC_WIN" encoding-window.png

echo "== message box"
click "$ENC" "$ENC_WIN" encoder_cancel
MSG_WIN=''
for _ in $(seq 300); do MSG_WIN=$(other_form "$ENC" "$ENC_WIN") && [ -n "$MSG_WIN" ] && break; sleep 0.1; done
[ -n "$MSG_WIN" ] || { echo "program_screenshots: Cancel asked nothing" >&2; dump_of "$ENC" >&2; exit 1; }
sleep 1
shot "$MSG_WIN" message-box.png
# Its first button stops the encode; the window then offers Close.
xy=$(first_button_centre "$ENC" "$MSG_WIN")
[ -n "$xy" ] || { echo "program_screenshots: the question has no button" >&2; exit 1; }
xdotool windowfocus --sync "$MSG_WIN" mousemove --sync $xy click 1
wait_dump "$ENC" '"encoder_close"' 60
click "$ENC" "$ENC_WIN" encoder_close
for _ in $(seq 100); do kill -0 "$ENC" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ENC" 2>/dev/null && echo "program_screenshots: the encoding window stayed after Close" >&2

echo "screenshots in $OUT"
