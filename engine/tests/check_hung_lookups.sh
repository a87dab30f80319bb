#!/usr/bin/env bash
# Usage (as root): engine/tests/check_hung_lookups.sh [path/to/velmora-check]
#
# An optional check of hung name lookups with the real resolver, which the unit tests show through
# a scripted one (the machine's resolver fails at once for unknown names). In a network namespace
# of its own, whose resolv.conf names a loopback DNS port that reads queries and never answers, it
# checks a page of 40 links to names that never resolve followed by 5 links to localhost, at 16
# jobs and a 2-second time-out. Passes when the 5 localhost links are alive, the 40 others timed
# out, and nothing was written to standard error. Only loopback traffic, inside the namespace.
set -euo pipefail
cd "$(dirname "$0")/../.."
checker=${1:-build/bin/velmora-check}
if [ "$(id -u)" -ne 0 ]; then
  echo "check_hung_lookups: needs root (network namespaces)" >&2
  exit 2
fi
[ -x "$checker" ] || { echo "check_hung_lookups: no $checker" >&2; exit 2; }
checker=$(realpath "$checker")

name=velmora-hung-dns-$$
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  ip netns delete "$name" 2>/dev/null || true
  rm -rf "/etc/netns/$name" "$work"
}
trap cleanup EXIT

mkdir -p "/etc/netns/$name"
# One try with a long time-out: each lookup hangs for a minute.
printf 'nameserver 127.0.0.1\noptions timeout:60 attempts:1\n' >"/etc/netns/$name/resolv.conf"
ip netns add "$name"
ip netns exec "$name" ip link set lo up

# A DNS server that reads every query and answers none.
ip netns exec "$name" python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
while True:
    s.recv(4096)
' &
pids+=($!)
# The healthy host: a plain page on localhost.
mkdir -p "$work/site"
echo '<html><body>healthy page</body></html>' >"$work/site/page.html"
ip netns exec "$name" python3 -m http.server 18080 --bind 127.0.0.1 --directory "$work/site" \
  >/dev/null 2>&1 &
pids+=($!)
sleep 1

{
  echo '<html><body>'
  for i in $(seq 1 40); do echo "<a href=\"http://hung-$i.example/\">hung $i</a>"; done
  for i in $(seq 1 5); do echo "<a href=\"http://localhost:18080/page.html?n=$i\">healthy $i</a>"; done
  echo '</body></html>'
} >"$work/links.html"

status=0
HOME=$work ip netns exec "$name" "$checker" --jobs 16 --timeout 2 --json "$work/links.html" \
  >"$work/out.json" 2>"$work/err.txt" || status=$?
alive=$(grep -c '"dead":false' "$work/out.json" || true)
timed=$(grep -c '"reason":"empty (timed out)"' "$work/out.json" || true)
echo "check_hung_lookups: exit $status, $alive alive (5 expected), $timed timed out (40 expected)"
if [ -s "$work/err.txt" ]; then
  echo "check_hung_lookups: standard error was not empty:"
  head -n 5 "$work/err.txt"
  exit 1
fi
[ "$alive" -eq 5 ] && [ "$timed" -eq 40 ]
