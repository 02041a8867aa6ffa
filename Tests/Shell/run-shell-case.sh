#!/usr/bin/env bash
# Runs one end-to-end case of the shell on vorl-host and checks it; the case
# format is in Tests/Shell/README.md.
#
#   run-shell-case.sh VORL_HOST SHELL_IMAGE CASE_FILE WORK_DIR
#
# CASE_FILE is Cases/<name>.nsh or Cases/<name>.keys.  Exits 0 when the
# case passes, 1 when it fails (with the differences shown), 77 (skipped)
# when the shell image has not been built.
set -u

host=$1 image=$2 case_file=$3 work=$4

if [ ! -f "$image" ]; then
  echo "skipped: $image is not built (the fw flavour builds it)"
  exit 77
fi

cases=$(dirname "$case_file")
file=$(basename "$case_file")
name=${file%.*}
kind=${file##*.}
base=$cases/$name

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# A fresh FS0: each run.
rm -rf "$work"
mkdir -p "$work/fs0"
if [ -d "$base.fs" ]; then
  cp -R "$base.fs/." "$work/fs0/"
fi

if [ -f "$base.before" ]; then
  if ! (cd "$work/fs0" && SHELL_IMAGE=$image bash -eu "$base.before") >"$work/before.log" 2>&1; then
    echo "FAILED: the preparation $name.before failed:"
    cat "$work/before.log"
    exit 1
  fi
fi

# A second volume (FS1:) when the case has a <name>.fs1 folder.
if [ -d "$base.fs1" ]; then
  mkdir -p "$work/fs1"
  cp -R "$base.fs1/." "$work/fs1/"
fi

arguments=()
if [ -f "$base.args" ]; then
  read -r -a arguments <"$base.args"
fi

# Headless and strict: after the run no pool, protocol, event, string
# package or key notification may be left, and the consoles must be the
# platform's again.
runner=("$host" --headless --strict --fs "$work/fs0" --debug-log "$work/debug.log")
if [ -d "$base.fs1" ]; then
  runner+=(--fs "$work/fs1")
fi
if [ -f "$base.screen" ]; then
  runner+=(--screen "$work/screen")
fi
case $kind in
nsh)
  cp "$case_file" "$work/fs0/$file"
  "${runner[@]}" "$image" -nostartup -exit "fs0:\\$file" "${arguments[@]}" \
    </dev/null >"$work/output" 2>"$work/log"
  status=$?
  ;;
keys)
  "${runner[@]}" "$image" -nostartup "${arguments[@]}" <"$case_file" >"$work/output" 2>"$work/log"
  status=$?
  ;;
*)
  echo "FAILED: $case_file is neither a .nsh nor a .keys case"
  exit 1
  ;;
esac

expected_status=0
if [ -f "$base.status" ]; then
  expected_status=$(tr -d ' \t\r\n' <"$base.status")
fi

if [ ! -f "$base.out" ]; then
  fail "$base.out is missing; the output was:"
  cat "$work/output"
elif ! diff -u --label "expected ($name.out)" --label "output" "$base.out" "$work/output" >"$work/output.diff"; then
  fail "the output differs from $name.out:"
  cat "$work/output.diff"
fi

# The screen at the end: its rows and the cursor line of the screen file,
# without the attributes.
if [ -f "$base.screen" ]; then
  if [ ! -f "$work/screen" ]; then
    fail "vorl-host wrote no screen file"
  elif ! sed -e '/^-- attributes$/,/^-- cursor /{/^-- cursor /!d}' "$work/screen" |
    diff -u --label "expected ($name.screen)" --label "screen" "$base.screen" - >"$work/screen.diff"; then
    fail "the screen differs from $name.screen:"
    cat "$work/screen.diff"
  fi
fi

[ "$status" = "$expected_status" ] || fail "vorl-host exited with $status, not $expected_status"

if grep -Eq 'AddressSanitizer|LeakSanitizer|runtime error:' "$work/log"; then
  fail "a sanitizer reported a fault in vorl-host"
fi

if [ -f "$base.after" ]; then
  if ! (cd "$work/fs0" && bash -eu "$base.after") >"$work/after.log" 2>&1; then
    fail "the check $name.after failed:"
    cat "$work/after.log"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "--- the platform's log ($work/log)"
  cat "$work/log"
  echo "--- the work folder: $work"
  exit 1
fi
