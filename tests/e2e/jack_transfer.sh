#!/usr/bin/env bash
# veldoctl against veldo-sim through a real JACK server: jackd with the dummy driver, started
# and stopped here under a private server name. Files of 0, 1, 112, 113, 224 and 14,337 bytes
# go both ways and must arrive byte for byte; the listing, the backup, a protected number, a
# module that corrupts packets and Ctrl-C during transfers are tried too.
#
# usage: jack_transfer.sh VELDOCTL VELDO_SIM
set -euo pipefail
veldoctl=$(realpath "$1")
sim=$(realpath "$2")
work=$(mktemp -d)
jack_pid=""
sim_pid=""
silent_pid=""

# Stops a program we started and says so when it ended badly (a crash on SIGTERM is a fault).
stop_started() {
  local pid=$1 what=$2 status=0
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  wait "$pid" 2>/dev/null || status=$?
  case $status in
    0 | 143) return 0 ;;
    *) echo "$what ended with status $status when stopped" >&2; return 1 ;;
  esac
}
cleanup() {
  local status=$? ok=0
  stop_started "$sim_pid" veldo-sim || ok=1
  stop_started "$silent_pid" "the silent veldo-sim" || ok=1
  stop_started "$jack_pid" jackd || true
  rm -rf "$work"
  [ "$status" -ne 0 ] || [ "$ok" -eq 0 ] || exit 1
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/sim.log" ] && tail -n 20 "$work/sim.log" >&2
  exit 1
}

# jackd keeps at most 8 named servers, and one that was not stopped cleanly holds its name
# until that name starts again: take the first free name of a small pool.
server=""
for n in 0 1 2 3; do
  if ! pgrep -f "jackd -n veldo-e2e-$n " >/dev/null; then server="veldo-e2e-$n"; break; fi
done
[ -n "$server" ] || fail "no free JACK server name"
export JACK_DEFAULT_SERVER=$server

# Real-time scheduling keeps the server from dropping a period's MIDI events.
start_jack() {
  jackd -n "$server" "$@" -d dummy -r 48000 -p 128 >"$work/jackd.log" 2>&1 &
  jack_pid=$!
  jack_wait -s "$server" -w -t 5 >/dev/null 2>&1
}
start_jack -R -P 70 || { kill "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; start_jack --no-realtime; } \
  || fail "jackd did not start: $(cat "$work/jackd.log")"

start_sim() {
  mkfifo "$work/ready.$$" 2>/dev/null || true
  "$sim" --api jack --name vsim --store "$work/store" --verbose "$@" >"$work/ready.$$" 2>>"$work/sim.log" &
  sim_pid=$!
  read -r -t 10 line <"$work/ready.$$" || fail "veldo-sim did not start: $(cat "$work/sim.log")"
  [ "$line" = "ready" ] || fail "veldo-sim said '$line'"
}
# A device that answers nothing (another MIDI device on the same desktop).
start_silent() {
  mkdir -p "$work/silent"
  mkfifo "$work/silent-ready.$$" 2>/dev/null || true
  "$sim" --api jack --name asilent --store "$work/silent" --silent >"$work/silent-ready.$$" 2>/dev/null &
  silent_pid=$!
  read -r -t 10 line <"$work/silent-ready.$$" || fail "the silent veldo-sim did not start"
}
stop_sim() { kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=""; rm -f "$work/ready.$$"; }

mkdir -p "$work/store" "$work/home" "$work/local"
sizes=(0 1 112 113 224 14337)
module_names=(Kit001.kit Kit002.kit Ptn001.ptn Ptn002.ptn Song001.song Song002.song)
local_names=(Kit051.kit Kit052.kit Ptn051.ptn Ptn052.ptn Song010.song Song011.song)
for i in "${!sizes[@]}"; do
  head -c "${sizes[$i]}" /dev/urandom >"$work/store/${module_names[$i]}"
  head -c "${sizes[$i]}" /dev/urandom >"$work/local/${local_names[$i]}"
done

start_sim

# The ports: the module's output is our input and the other way round.
ports=$("$veldoctl" --api jack ports)
in=$(sed -n 's/^in \([0-9]*\): vsim.*/\1/p' <<<"$ports" | head -n1)
out=$(sed -n 's/^out \([0-9]*\): vsim.*/\1/p' <<<"$ports" | head -n1)
[ -n "$in" ] && [ -n "$out" ] || fail "the simulated module's ports are not listed: $ports"

# Every message waits for the server's next period, so a 14 KB upload takes about a second of
# its 2 s limit, more on a loaded machine: the limits are stretched as for a slow link. The
# dummy driver on a shared machine also has xruns that lose a period's events (a lost ACK ends
# a transfer with its time-out). A command is tried again only when the server reported an
# xrun while it ran (jackd logs each one), at most three times, and the output says so; any
# other failure is ours and fails at once. Files that arrived whole on an earlier try are kept
# (they are never partial).
xruns() { grep -c 'XRun' "$work/jackd.log" || true; }
ctl() {
  local try before after
  for try in 1 2 3; do
    before=$(xruns)
    "$veldoctl" --api jack --home "$work/home" --in "$in" --out "$out" --timeout-scale 4 "$@" && return 0
    after=$(xruns)
    echo "try $try failed: veldoctl $*; the module's last words:" >&2
    tail -n 4 "$work/sim.log" >&2
    if [ "$after" -le "$before" ]; then
      echo "the JACK server reported no xrun during it: not tried again" >&2
      return 1
    fi
    echo "the JACK server reported $((after - before)) xrun(s) during it (events lost): trying again" >&2
  done
  return 1
}

ctl probe || fail "probe"

listing=$(ctl list)
expected=$(printf '%s\t0 bytes\n%s\t1 bytes\n%s\t112 bytes\n%s\t113 bytes\n%s\t224 bytes\n%s\t14.00 K' \
  Kit001.kit Kit002.kit Ptn001.ptn Ptn002.ptn Song001.song Song002.song)
[ "$listing" = "$expected" ] || fail "listing: $listing"
[ "$(ctl list --kind song | wc -l)" = 2 ] || fail "list --kind song"

# Upload (module to PC), byte for byte.
ctl upload "${module_names[@]}" --to "$work/up" || fail "upload"
for name in "${module_names[@]}"; do
  cmp "$work/store/$name" "$work/up/$name" || fail "upload of $name differs"
done

# An existing file is kept without --overwrite, replaced with it.
echo changed >"$work/up/Ptn001.ptn"
err=$(ctl upload Ptn001.ptn --to "$work/up" 2>&1) || fail "upload of an existing file"
grep -q "was kept" <<<"$err" || fail "no message for the kept file: $err"
[ "$(cat "$work/up/Ptn001.ptn")" = changed ] || fail "the kept file changed"
ctl upload Ptn001.ptn --to "$work/up" --overwrite || fail "upload --overwrite"
cmp "$work/store/Ptn001.ptn" "$work/up/Ptn001.ptn" || fail "overwrite"

# Download (PC to module), byte for byte.
(cd "$work/local" && ctl download "${local_names[@]}") || fail "download"
for name in "${local_names[@]}"; do
  cmp "$work/local/$name" "$work/store/$name" || fail "download of $name differs"
done

# A protected number is refused with the page's message and nothing is sent.
cp "$work/local/Kit051.kit" "$work/local/Kit050.kit"
if err=$("$veldoctl" --api jack --home "$work/home" --in "$in" --out "$out" download "$work/local/Kit050.kit" 2>&1); then
  fail "Kit050.kit was sent"
fi
[ "$err" = "Kit file number[1,50] be protected" ] || fail "protection message: $err"
[ ! -e "$work/store/Kit050.kit" ] || fail "Kit050.kit reached the module"

# Backup of one kind.
backup=$(ctl backup --to "$work/backup" --kind kit)
[ "$backup" = "$(printf 'Kit001.kit\tYes\nKit002.kit\tYes\nKit051.kit\tYes\nKit052.kit\tYes')" ] || fail "backup: $backup"
cmp "$work/store/Kit052.kit" "$work/backup/Kit052.kit" || fail "backup content"

# A module that corrupts packet 2 twice: the NAKs put it right.
stop_sim
start_sim --corrupt-packet 2:2
ctl upload Song002.song --to "$work/nak" || fail "upload with corrupted packets"
cmp "$work/store/Song002.song" "$work/nak/Song002.song" || fail "upload with corrupted packets differs"

# Ctrl-C during an upload and SIGTERM during a download, once the module is sending or taking
# packets (slowed down so that there is time): veldoctl tells the module (CANCEL), keeps
# nothing partial on either side and exits 130.
stop_sim
start_sim --answer-delay 20
head -c 14337 /dev/urandom >"$work/local/Kit055.kit"
interrupt() {  # SIGNAL veldoctl-arguments...
  local signal=$1 seen i rc=0
  shift
  seen=$(wc -l <"$work/sim.log")
  "$veldoctl" --api jack --home "$work/home" --in "$in" --out "$out" --timeout-scale 4 "$@" 2>"$work/interrupt.err" &
  local pid=$!
  for i in $(seq 200); do
    tail -n +"$((seen + 1))" "$work/sim.log" | grep -q 'packet 3' && break
    sleep 0.05
  done
  kill -"$signal" "$pid"
  wait "$pid" || rc=$?
  [ "$rc" = 130 ] || fail "veldoctl $* after SIG$signal exited $rc: $(cat "$work/interrupt.err")"
  for i in $(seq 100); do
    tail -n +"$((seen + 1))" "$work/sim.log" | grep -q 'canceled by the program' && return 0
    sleep 0.05
  done
  fail "the module was not told of the cancel (veldoctl $*)"
}
interrupt INT upload Song002.song --to "$work/interrupted"
[ -z "$(ls -A "$work/interrupted")" ] || fail "an interrupted upload left $(ls "$work/interrupted")"
interrupt TERM download "$work/local/Kit055.kit"
[ ! -e "$work/store/Kit055.kit" ] || fail "an interrupted download reached the module"

# With no port stored or named, veldoctl looks for the module itself: a silent device listed
# before it gets a brief probe and is left; the module's files are listed as before.
stop_sim
start_silent
start_sim
ports=$("$veldoctl" --api jack ports)
grep -q '^in 0: asilent' <<<"$ports" || fail "the silent device is not listed first: $ports"
mkdir -p "$work/fresh"
found=""
for try in 1 2 3; do
  before=$(xruns)
  found=$("$veldoctl" --api jack --home "$work/fresh" --timeout-scale 4 list) && break
  [ "$(xruns)" -gt "$before" ] || fail "list without stored ports did not find the module"
  echo "the JACK server reported an xrun during the search: trying again" >&2
done
in=$(sed -n 's/^in \([0-9]*\): vsim.*/\1/p' <<<"$ports" | head -n1)
out=$(sed -n 's/^out \([0-9]*\): vsim.*/\1/p' <<<"$ports" | head -n1)
[ "$found" = "$(ctl list)" ] || fail "list without stored ports: $found"
"$veldoctl" --api jack --home "$work/fresh" --in 0 --out 0 probe 2>/dev/null && fail "the silent device answered"

echo "jack transfer: all passed"
