#!/bin/sh
# The program on a real display (Xvfb), each time on a fresh copy of its folder:
# 1. the program itself starts, creates kovra.db beside it and draws its window (a screenshot
#    of many colours, not one blank field);
# 2. the screen tour analyses the demonstration log and takes pictures of the box at its end,
#    the main window, the exit question, the calendar popup and the report window (a selected
#    row, the date boxes of a day, the paging bar of a month of a million records), and checks
#    in their pixels that Qt's buttons and calendar read in Chinese and the report's texts show.
# Usage: screenshot.sh path/to/kovra path/to/kovra_screen_tour output-folder
set -eu
program="$1"
tour="$2"
out="$3"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_copy() {
  rm -rf "$work/bin"
  mkdir -p "$work/bin"
  cp -r "$(dirname "$program")"/. "$work/bin/"
  rm -f "$work/bin"/kovra.db "$work/bin"/kovra.db-wal "$work/bin"/kovra.db-shm
}

cat > "$work/shot.sh" <<'INNER'
#!/bin/sh
# The test suite runs with the offscreen platform; this one program must show on Xvfb.
QT_QPA_PLATFORM=xcb "$1" &
pid=$!
colours=0
for i in $(seq 1 60); do
  sleep 1
  import -window root "$2" 2>/dev/null || continue
  colours=$(convert "$2" -format '%k' info:)
  [ "$colours" -ge 64 ] && break
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "$colours"
INNER
chmod +x "$work/shot.sh"

fresh_copy
colours=$(cd /tmp && xvfb-run -a -s "-screen 0 1024x768x24" "$work/shot.sh" "$work/bin/kovra" "$out/start.png" | tail -n 1)
echo "colours in the screenshot: $colours"
[ -f "$work/bin/kovra.db" ] || { echo "kovra.db was not created beside the program"; exit 1; }
[ "$colours" -ge 64 ] || { echo "the window was not drawn"; exit 1; }

fresh_copy
cp "$tour" "$work/bin/"
(cd /tmp && QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$work/bin/$(basename "$tour")" "$out")
for picture in box main question calendar report_day report_dates report_month_raw report_paging; do
  [ -s "$out/$picture.png" ] || { echo "no picture $picture.png"; exit 1; }
done
