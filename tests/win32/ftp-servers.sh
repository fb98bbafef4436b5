#!/bin/sh
# Starts or stops the FTP servers of the Windows FTP tests: pyftpdlib on 127.0.0.1, one folder
# each in the state folder holding its root, the port it listens on and the log of the commands
# it received. A server ends when the sleep feeding its standard input ends: at "stop", or by
# itself after two minutes.
#   ftp-servers.sh start STATE PYTHON SERVER_SCRIPT
#   ftp-servers.sh stop STATE
set -eu
action=$1
state=$2

if [ "$action" = stop ]; then
  for holder in "$state"/*/holder; do
    [ -f "$holder" ] && kill "$(cat "$holder")" 2>/dev/null || true
  done
  exit 0
fi

python=$3
server=$4
start() {
  folder=$state/$1
  shift
  rm -rf "$folder"
  mkdir -p "$folder/root"
  mkfifo "$folder/input"
  "$python" "$server" --root "$folder/root" --lifetime 120 --command-log "$folder/commands" "$@" \
    <"$folder/input" >"$folder/port" 2>"$folder/errors" &
  sleep 120 >"$folder/input" 2>/dev/null </dev/null &
  echo $! >"$folder/holder"
}

"$0" stop "$state"
mkdir -p "$state"
start serve
start unconfirmed --unconfirmed-uploads
start no-size --no-size
start refuse-login --mode refuse-login

for name in serve unconfirmed no-size refuse-login; do
  tries=0
  until [ -s "$state/$name/port" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ]; then
      echo "the FTP server $name did not start:" >&2
      cat "$state/$name/errors" >&2
      exit 1
    fi
    sleep 0.05
  done
done
