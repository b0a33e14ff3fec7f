#!/bin/sh
# Starts the program under Xvfb on a copy of its folder, takes a screenshot of the screen
# and checks that the window was drawn (many colours, not one blank field).
# Usage: screenshot.sh path/to/kovra output.png
set -eu
program="$1"
out="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$program")"/. "$work/"
rm -f "$work"/kovra.db "$work"/kovra.db-wal "$work"/kovra.db-shm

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

colours=$(cd /tmp && xvfb-run -a -s "-screen 0 1024x768x24" "$work/shot.sh" "$work/kovra" "$out" | tail -n 1)
echo "colours in the screenshot: $colours"
[ -f "$work/kovra.db" ] || { echo "kovra.db was not created beside the program"; exit 1; }
[ "$colours" -ge 64 ] || { echo "the window was not drawn"; exit 1; }
