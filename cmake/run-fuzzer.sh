#!/bin/sh
# Runs a libFuzzer target for a few seconds over a fresh work corpus seeded
# from the checked-in one.  Usage: run-fuzzer.sh FUZZER WORKDIR SECONDS [SEEDS]
set -eu
fuzzer=$1 work=$2 seconds=$3 seeds=${4:-}
rm -rf "$work"
mkdir -p "$work"
if [ -n "$seeds" ]; then
  exec "$fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$work" "$seeds"
fi
exec "$fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$work"
