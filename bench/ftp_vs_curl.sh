#!/bin/sh
# Downloads one file from a local pyftpdlib with build/bench/ftp_get and with curl, side by
# side, each RUNS times (3 unless given), and prints the best time, the rate and the peak
# memory of each. The file is 256 MiB unless SIZE_MIB says otherwise.
# Usage: bench/ftp_vs_curl.sh [BUILD_DIR] [RUNS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-3}
size_mib=${SIZE_MIB:-256}
ftp_get=$build/bench/ftp_get
[ -x "$ftp_get" ] || { echo "no $ftp_get: build first" >&2; exit 1; }
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
mkdir "$work/root" "$work/out"
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/root/big.bin"
/usr/bin/python3 "$here/../tests/ftp/ftp_live_server.py" "$work/root" bench bench-pw > "$work/port" 2>"$work/server.log" &
server=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do [ -s "$work/port" ] && break; sleep 0.3; done
port=$(head -1 "$work/port")
url="ftp://bench:bench-pw@127.0.0.1:$port/big.bin"

# One run: wall seconds and peak resident kilobytes of the command.
measure() {
  rm -f "$work/out/big.bin"
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
  cmp -s "$work/root/big.bin" "$work/out/big.bin" || { echo "$1: download differs" >&2; exit 1; }
  cat "$work/time"
}

best() {
  name=$1
  shift
  best_s=
  best_kb=
  i=0
  while [ $i -lt "$runs" ]; do
    set -- "$@"
    line=$(measure "$@")
    s=${line% *}
    kb=${line#* }
    if [ -z "$best_s" ] || awk "BEGIN{exit !($s < $best_s)}"; then best_s=$s; fi
    if [ -z "$best_kb" ] || [ "$kb" -gt "$best_kb" ]; then best_kb=$kb; fi
    i=$((i + 1))
  done
  rate=$(awk "BEGIN{printf \"%.0f\", $size_mib / ($best_s > 0 ? $best_s : 0.001)}")
  printf '%-8s best %6.2f s  %5s MiB/s  peak RSS %6s KiB\n' "$name" "$best_s" "$rate" "$best_kb"
  echo "$best_s" > "$work/$name.s"
}

echo "$size_mib MiB from pyftpdlib on 127.0.0.1, passive mode, best of $runs"
best curl curl -s -S -o "$work/out/big.bin" "$url"
best ftp_get "$ftp_get" "$url" "$work/out/big.bin"
awk -v c="$(cat "$work/curl.s")" -v k="$(cat "$work/ftp_get.s")" \
  'BEGIN{printf "ftp_get runs at %.2f of curl'"'"'s speed\n", (k > 0 ? c / k : 0)}'
