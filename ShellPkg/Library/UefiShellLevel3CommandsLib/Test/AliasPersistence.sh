#!/usr/bin/env bash
# Aliases are UEFI variables: one that is not volatile is there again when
# the shell starts anew on the same variable store, a volatile one is gone.
#
#   AliasPersistence.sh VORL_HOST SHELL_IMAGE WORK_DIR
#
# Exits 0 when the aliases behave, 1 otherwise, 77 (skipped) while the
# shell image has not been built.
set -u

host=$1 image=$2 work=$3

if [ ! -f "$image" ]; then
  echo "skipped: $image is not built (the fw flavour builds it)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/fs0"

run() {
  "$host" --headless --strict --fs "$work/fs0" --var-store "$work/variables" "$image" -nostartup -nomap </dev/null \
    -exit "fs0:\\$1" 2>"$work/$1.log" | tr -d '\r' | tail -n +4
}

printf '@echo -off\nalias kept "echo kept across runs"\nalias -v gone "echo gone"\ngone\n' >"$work/fs0/first.nsh"
printf '@echo -off\nkept\nalias kept\nalias gone\nalias -d kept\n' >"$work/fs0/second.nsh"
printf '@echo -off\nalias kept\n' >"$work/fs0/third.nsh"

expected_first='gone'
expected_second="kept across runs
        kept:echo kept across runs
alias: Invalid argument - 'gone'"
expected_third="alias: Invalid argument - 'kept'"

failures=0
for step in first second third; do
  output=$(run $step.nsh)
  expected_name=expected_$step
  if [ "$output" != "${!expected_name}" ]; then
    echo "FAILED: the $step run printed:"
    echo "$output"
    echo "--- instead of:"
    echo "${!expected_name}"
    cat "$work/$step.nsh.log"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ]
