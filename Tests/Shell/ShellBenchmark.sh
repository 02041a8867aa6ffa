#!/usr/bin/env bash
# The shell's benchmark, end to end on vorl-host (headless, virtual clock):
# the size of Shell.efi, the time from start to the first prompt (a run that
# types "exit" there), and the lines per second of a long script.
#
#   ShellBenchmark.sh VORL_HOST SHELL_IMAGE [WORK_DIR]
#
# Exits 0 with a message when the image has not been built.
set -euo pipefail

host=$1 image=$2 work=${3:-$(mktemp -d)}
runs=20
lines=5000

if [ ! -f "$image" ]; then
  echo "shell benchmark skipped: $image is not built"
  exit 0
fi

mkdir -p "$work/fs0"

now_ns() { date +%s%N; }

# run ARGS...: one headless run, keys from standard input, output dropped.
run() {
  "$host" --headless --fs "$work/fs0" "$image" "$@" >/dev/null 2>"$work/log" || {
    echo "shell benchmark: the run failed:" >&2
    cat "$work/log" >&2
    exit 1
  }
}

printf 'Shell.efi: %d bytes\n' "$(stat -c %s "$image")"

start=$(now_ns)
for ((i = 0; i < runs; i++)); do
  printf 'exit\n' | run -nostartup
done
per_run=$((($(now_ns) - start) / runs))
printf 'start-up to the first prompt (and exit): %d.%03d ms per run (%d runs)\n' \
  $((per_run / 1000000)) $((per_run / 1000 % 1000)) "$runs"

{
  echo '@echo -off'
  for ((i = 1; i <= lines; i++)); do
    echo "echo line $i"
  done
} >"$work/fs0/lines.nsh"
start=$(now_ns)
run -nostartup -exit 'fs0:\lines.nsh' </dev/null
elapsed=$(($(now_ns) - start - per_run))
[ "$elapsed" -gt 0 ] || elapsed=1
printf 'script of %d lines: %d lines per second\n' "$lines" $((lines * 1000000000 / elapsed))

# The file commands: cp against the host's cp, and ls of a large folder.
bash "$(dirname "${BASH_SOURCE[0]}")/FileCommandsBenchmark.sh" "$host" "$image" "$work/files"
