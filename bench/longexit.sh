#!/usr/bin/env bash
# How long the real brellow takes to leave on SIGTERM after a long logged-in run with
# calls, the way an agent's shift goes: its own Xvfb and openbox on DISPLAY :N, the
# practice server on 127.0.0.1, a login typed with xdotool, then SECONDS of calls, then
# SIGTERM. By hand, not in CI; an hour is fine.
#
#   bench/longexit.sh SECONDS [CALL_INTERVAL_MS] [DISPLAY_NUMBER]
#
# CALL_INTERVAL_MS is the practice server's --call-interval (default 29000: a call about
# every half minute; 150 plays about two calls a second). Uses build/ (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
    sed -n '2,10p' "$0" >&2
    exit 2
fi
seconds=$1
interval=${2:-29000}
display=${3:-78}
build=$PWD/build
work=$(mktemp -d)
pids=()
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
"$build/sim/brellow-sim" --listen 127.0.0.1:0 --first-call 200 --answer-step 60 \
    --call-interval "$interval" --stat-interval 1000 >"$work/sim.log" &
pids+=($!)
port=
for _ in $(seq 50); do
    port=$(grep -oP 'listening 127\.0\.0\.1:\K\d+' "$work/sim.log" || true)
    [ -n "$port" ] && break
    sleep 0.1
done
mkdir -p "$work/config" "$work/site" "$work/run"
chmod 700 "$work/run"
env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$work" XDG_CONFIG_HOME="$work/config" \
    XDG_CONFIG_DIRS="$work/site" XDG_RUNTIME_DIR="$work/run" \
    "$build/program/brellow" --server "127.0.0.1:$port" >"$work/brellow.out" 2>&1 &
brellow=$!
log=$work/config/Brellow/brellow.log

window=
for _ in $(seq 60); do
    window=$(xdotool search --onlyvisible --name '^Brellow$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.5
done
# The page needs a moment after the window maps; the fields sit at fixed places of the
# compact logged-out face.
sleep 10
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 130)) $((Y + 44)) click 1
sleep 0.5
xdotool type --delay 60 demo
xdotool mousemove $((X + 130)) $((Y + 70)) click 1
sleep 0.5
xdotool type --delay 60 demo
xdotool key Return
for _ in $(seq 30); do
    grep -q 'login accepted' "$log" 2>/dev/null && break
    sleep 1
done
if ! grep -q 'login accepted' "$log"; then
    echo "longexit: the login did not go through" >&2
    kill "$brellow"
    exit 1
fi

sleep "$seconds"
rss=$(awk '/VmRSS/ {print $2}' "/proc/$brellow/status")
start=$(date +%s%N)
kill -TERM "$brellow"
status=0
wait "$brellow" || status=$?
end=$(date +%s%N)
echo "after $seconds s logged in: exit $status in $(((end - start) / 1000000)) ms;" \
    "RSS before ${rss} kB; $(grep -c '"call_started":true' "$work/sim.log") calls;" \
    "last log line: $(tail -1 "$log" | cut -f2-)"
