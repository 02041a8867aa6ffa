#!/usr/bin/env bash
# The file commands' benchmark, end to end on vorl-host (headless): cp of a
# large file and of a tree of many small files, each against the host's cp
# on the same data (the ratio shell time / host time), and ls of a folder
# with thousands of entries.  Each shell time is one run of a script less a
# run that only starts and ends the shell.
#
#   FileCommandsBenchmark.sh VORL_HOST SHELL_IMAGE [WORK_DIR]
#
# Exits 0 with a message when the image has not been built.
set -euo pipefail

host=$1 image=$2 work=${3:-$(mktemp -d)}
large_mib=${LARGE_MIB:-64}
tree_dirs=20 tree_files=100 tree_bytes=2000
listing=5000

if [ ! -f "$image" ]; then
  echo "file commands benchmark skipped: $image is not built"
  exit 0
fi

rm -rf "$work"
mkdir -p "$work/fs0/tree" "$work/fs0/many" "$work/host"
fs0=$work/fs0

now_ns() { date +%s%N; }

# shell SCRIPT_TEXT: runs the text as fs0:\bench.nsh; prints the run's
# nanoseconds.
shell() {
  printf '%s\r\n' '@echo -off' 'fs0:' "$1" >"$fs0/bench.nsh"
  local start=$(now_ns)
  "$host" --headless --fs "$fs0" "$image" -nostartup -exit 'fs0:\bench.nsh' </dev/null >"$work/output" 2>"$work/log" || {
    echo "file commands benchmark: the run failed:" >&2
    cat "$work/log" "$work/output" >&2
    exit 1
  }
  echo $(($(now_ns) - start))
}

# host_time COMMAND...: prints the nanoseconds the command took.
host_time() {
  local start=$(now_ns)
  "$@"
  echo $(($(now_ns) - start))
}

# report WHAT SHELL_NS HOST_NS
report() {
  local shell_ns=$(($2 > 0 ? $2 : 1)) host_ns=$(($3 > 0 ? $3 : 1))
  printf '%s: shell %d.%03d ms, host cp %d.%03d ms, ratio %d.%02d\n' "$1" \
    $((shell_ns / 1000000)) $((shell_ns / 1000 % 1000)) $((host_ns / 1000000)) $((host_ns / 1000 % 1000)) \
    $((shell_ns / host_ns)) $((shell_ns * 100 / host_ns % 100))
}

head -c $((large_mib * 1024 * 1024)) /dev/urandom >"$fs0/large.bin"
for ((d = 0; d < tree_dirs; d++)); do
  mkdir -p "$fs0/tree/d$d"
  for ((f = 0; f < tree_files; f++)); do
    head -c "$tree_bytes" /dev/urandom >"$fs0/tree/d$d/f$f.dat"
  done
done
for ((i = 0; i < listing; i++)); do
  : >"$fs0/many/entry$i.txt"
done

baseline=$(shell 'echo')

elapsed=$(($(shell 'cp -q large.bin large.copy') - baseline))
cmp "$fs0/large.bin" "$fs0/large.copy"
sync
host_ns=$(host_time cp "$fs0/large.bin" "$work/host/large.copy")
report "cp of one file of $large_mib MiB" "$elapsed" "$host_ns"

# cp copies a directory into an existing one.
mkdir "$fs0/tree.copy"
elapsed=$(($(shell 'cp -q -r tree tree.copy') - baseline))
diff -r "$fs0/tree" "$fs0/tree.copy/tree"
host_ns=$(host_time cp -r "$fs0/tree" "$work/host/tree.copy")
report "cp -r of $((tree_dirs * tree_files)) files of $tree_bytes bytes in $tree_dirs folders" "$elapsed" "$host_ns"

elapsed=$(($(shell 'ls many') - baseline))
[ "$(grep -c 'entry' "$work/output")" = "$listing" ]
elapsed=$((elapsed > 0 ? elapsed : 1))
printf 'ls of a folder of %d entries: %d.%03d ms, %d entries per second\n' "$listing" \
  $((elapsed / 1000000)) $((elapsed / 1000 % 1000)) $((listing * 1000000000 / elapsed))

rm -rf "$work"
