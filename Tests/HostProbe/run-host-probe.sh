#!/usr/bin/env bash
# Runs HostProbe on vorl-host and checks what it did: the transcript, the
# file it wrote in the host folder behind FS0:, the debug log, the exit
# status.
#
#   run-host-probe.sh run|assert VORL_HOST PROBE_IMAGE WORK_DIR
#
# Exits 77 (skipped) when the probe image has not been built.
set -u

kind=$1 host=$2 image=$3 work=$4

if [ ! -f "$image" ]; then
  echo "skipped: $image is not built (the fw flavour builds it)"
  exit 77
fi

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/fs0"
cp "$image" "$work/fs0/HostProbe.efi"

# run NAME ARGS...: vorl-host headless and strict, keys from an empty
# input; sets $status, output in $work/NAME.out and $work/NAME.err.
run() {
  local name=$1
  shift
  "$host" --headless --strict --fs "$work/fs0" --var-store "$work/vars" --debug-log "$work/$name.debug" \
    "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err"
  status=$?
}

# expect_text NAME FILE: FILE must hold exactly the text on standard input.
expect_text() {
  local name=$1 file=$2
  if ! diff -u - "$file" >"$work/$name.diff"; then
    fail "$name differs:"
    cat "$work/$name.diff"
  fi
}

case $kind in
run)
  run first "$work/fs0/HostProbe.efi" first "two words"
  [ "$status" -eq 0 ] || fail "the first run exited with $status"
  expect_text "first transcript" "$work/first.out" <<'TEXT'
HostProbe: started (Success)
HostProbe: load options: HostProbe.efi first "two words"
HostProbe: HOB list and DXE services table (Success), firmware VORL revision 0x00010000
HostProbe: HII string in the platform language (Success): Hello from the probe's own string package [fr-FR;en-US]
HostProbe: variable round trip (Success): run 1
HostProbe: file HostProbe.txt written and read back (Success)
HostProbe: done (Success)
TEXT
  printf 'HostProbe was here.\n' | expect_text "the file on FS0" "$work/fs0/HostProbe.txt"
  grep -q '^HostProbe: debug port works, image at ' "$work/first.debug" || fail "no debug line in the debug log"
  if [ -s "$work/first.err" ]; then
    fail "the strict run reported:"
    cat "$work/first.err"
  fi

  # The variable store keeps the count; the revision comes from the option.
  run second --firmware-revision 0x20001 "$work/fs0/HostProbe.efi"
  [ "$status" -eq 0 ] || fail "the second run exited with $status"
  grep -qx 'HostProbe: variable round trip (Success): run 2' "$work/second.out" ||
    fail "the second run did not see the first run's variable"
  grep -qx 'HostProbe: HOB list and DXE services table (Success), firmware VORL revision 0x00020001' \
    "$work/second.out" || fail "the firmware revision option did not reach the system table"
  ;;
assert)
  run assert "$work/fs0/HostProbe.efi" assert
  [ "$status" -eq 193 ] || fail "the run exited with $status, not 193 (assertion stop)"
  pattern='ASSERT Tests/HostProbe/HostProbe\.cpp\([0-9]+\): !AssertionWanted'
  grep -Eq "^vorl-host: HostProbe\.efi: assertion stop at \+0x[0-9a-fA-F]+: $pattern\$" "$work/assert.err" ||
    fail "no assertion stop with the ASSERT line on standard error"
  tr -d '\r' <"$work/assert.debug" | grep -Eq "^$pattern\$" || fail "no ASSERT line in the debug log"
  grep -q 'HostProbe: done' "$work/assert.out" && fail "the probe went on after its assertion"
  ;;
leave)
  # A strict run fails when the probe leaves things behind, and the report
  # names each of them.
  run leave "$work/fs0/HostProbe.efi" leave
  [ "$status" -eq 197 ] || fail "the run exited with $status, not 197 (leftovers under --strict)"
  for line in \
    'vorl-host: HostProbe.efi left 1 pool buffer\(s\) allocated, 32 bytes' \
    'vorl-host: HostProbe.efi left protocol 9E0A6F3B-21C4-4D85-A73D-5B18E26C904F installed on handle 0x[0-9A-F]+' \
    'vorl-host: HostProbe.efi left 1 event\(s\) open; they were closed when it was unloaded' \
    'vorl-host: key notification still registered: scan 0x0000 char 0x0071 .*' \
    'vorl-host: --strict: 4 leftover\(s\)'; do
    grep -Eqx "$line" "$work/leave.err" || fail "no report line $line"
  done
  ;;
ends)
  # The two ends of a run that are neither a return nor a stop.
  run reset "$work/fs0/HostProbe.efi" reset
  [ "$status" -eq 195 ] || fail "the reset run exited with $status, not 195"
  grep -qx 'vorl-host: reset (shutdown), status EFI_SUCCESS: the probe is done' "$work/reset.err" ||
    fail "no reset line"
  grep -qx 'HostProbe: file HostProbe.txt written and read back (Success)' "$work/reset.out" ||
    fail "the probe did not get as far as the reset"

  printf 'a{Esc}\n' >"$work/keys.txt"
  run keys --keys "$work/keys.txt" "$work/fs0/HostProbe.efi" keys
  [ "$status" -eq 196 ] || fail "the key run exited with $status, not 196"
  grep '^HostProbe: key ' "$work/keys.out" >"$work/keys.typed"
  expect_text "the keys typed" "$work/keys.typed" <<'TEXT'
HostProbe: key char 0x0061 scan 0x0000
HostProbe: key char 0x0000 scan 0x0017
HostProbe: key char 0x000D scan 0x0000
TEXT
  grep -qx 'vorl-host: HostProbe.efi waits for a key, and no more keys will come' "$work/keys.err" ||
    fail "no line for the keys that never come"
  ;;
*)
  fail "unknown kind $kind"
  ;;
esac

if [ "$failures" -ne 0 ]; then
  for file in "$work"/*.out "$work"/*.err; do
    echo "--- $file"
    cat "$file"
  done
  exit 1
fi
