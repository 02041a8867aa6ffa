#!/usr/bin/env bash
# Boots the flash in QEMU and checks how SEC ends: the exit status SEC gives
# through isa-debug-exit and the lines it writes to the debug port.
#
#   SecBoot.sh QEMU FLASH SEC_ELF NM WORKDIR
#
# Each case boots a copy of the flash on a given machine, with a PEI volume
# header patched in where the case needs one, and, for the exception cases,
# with the first bytes of a SEC routine replaced by a faulting instruction
# (its flash offset comes from the symbol's address in SEC_ELF).
set -euo pipefail

qemu=$1
flash=$2
sec_elf=$3
nm=$4
work=$5
mkdir -p "$work"

flash_base=0xFFE00000

banner='SEC: flat protected mode, temporary RAM 0x00810000-0x0081FFFF, stack from 0x00820000, IDT at 0x'

# The first bytes of the flash are the PEI volume's place.  patch_volume
# writes a header length (offset 32, 64-bit little-endian) and the "_FVH"
# signature (offset 40).
patch_volume() {
  local image=$1 length=$2
  python3 - "$image" "$length" <<'PY'
import struct, sys
path, length = sys.argv[1], int(sys.argv[2], 0)
with open(path, 'r+b') as f:
    f.seek(32)
    f.write(struct.pack('<Q', length))
    f.seek(40)
    f.write(b'_FVH')
PY
}

# patch_code IMAGE ROUTINE HEXBYTES: overwrites the start of a SEC routine.
patch_code() {
  local image=$1 routine=$2 bytes=$3 address
  address=$("$nm" -C "$sec_elf" | awk -v r="$routine" 'substr($0, index($0, $3)) == r { print $1 }')
  if [ -z "$address" ]; then
    echo "no routine $routine in $sec_elf" >&2
    return 1
  fi
  python3 - "$image" "$((0x$address - flash_base))" "$bytes" <<'PY'
import sys
path, offset, data = sys.argv[1], int(sys.argv[2]), bytes.fromhex(sys.argv[3])
with open(path, 'r+b') as f:
    f.seek(offset)
    f.write(data)
PY
}

# An exception leaves SEC spinning, so those cases end by the timeout (124).
#
# name | machine | volume length ('' = none) | code patch | exit status | expected line
cases=(
  "flash-without-volume|q35|||33|SEC: no PEI volume in the flash, stopping"
  "flash-without-volume-pc|pc|||33|SEC: no PEI volume in the flash, stopping"
  "volume-longer-than-its-room|q35|0xFFFFFFFF||35|SEC: cannot enter the PEI foundation: Volume Corrupt"
  "volume-shorter-than-its-header|q35|0x8||35|SEC: cannot enter the PEI foundation: Volume Corrupt"
  "volume-copied|q35|0x10000||35|SEC: PEI volume copied to 0x00820000"
  "volume-header-unusable|q35|0x10000||35|SEC: cannot enter the PEI foundation: Volume Corrupt"
  "invalid-opcode|q35|0x10000|SecPlaceMainVolume()=0F0B|124|SEC: exception 6"
  "last-gate|q35|0x10000|SecPlaceMainVolume()=CD1F|124|SEC: exception 31"
)

failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name machine length patch want_status want_line <<<"$entry"
  image=$work/$name.fd
  log=$work/$name.log
  cp "$flash" "$image"
  if [ -n "$length" ]; then
    patch_volume "$image" "$length"
  fi
  seconds=60
  if [ -n "$patch" ]; then
    patch_code "$image" "${patch%%=*}" "${patch#*=}"
    seconds=10
  fi
  rm -f "$log"
  status=0
  timeout "$seconds" "$qemu" -machine "$machine" -m 256 -nographic -no-reboot -accel tcg \
    -bios "$image" -debugcon "file:$log" -global isa-debugcon.iobase=0x402 \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 -serial none -monitor none \
    </dev/null >/dev/null 2>&1 || status=$?
  problems=()
  [ "$status" = "$want_status" ] || problems+=("exit status $status, expected $want_status")
  grep -qF "$banner" "$log" 2>/dev/null || problems+=("no banner")
  grep -qF "$want_line" "$log" 2>/dev/null || problems+=("no line '$want_line'")
  if [ -z "$patch" ] && grep -qF 'SEC: exception' "$log" 2>/dev/null; then
    problems+=("an exception was reported")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: ${problems[*]}"
    echo "---- debug log:"
    cat "$log" 2>/dev/null || true
    echo "----"
    failed=1
  fi
done

# The processor and memory state SEC leaves, read through the QEMU monitor
# while SEC spins in its exception handler: the search for the foundation's
# file faults, after the PEI volume was copied and the main volume placed.
check_state() {
  local name=spinning-state image=$work/spinning-state.fd log=$work/spinning-state.log
  local monitor=$work/spinning-state.mon stubs
  cp "$flash" "$image"
  patch_volume "$image" 0x10000
  patch_code "$image" "SecFindPeiFoundation(unsigned int, unsigned int*)" 0F0B
  stubs=$("$nm" "$sec_elf" | awk '$3 == "SecExceptionStubs" { print $1 }')
  rm -f "$log" "$monitor"
  timeout 60 "$qemu" -machine q35 -m 256 -nographic -no-reboot -accel tcg \
    -bios "$image" -debugcon "file:$log" -global isa-debugcon.iobase=0x402 \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 -serial none \
    -monitor none -qmp "unix:$monitor,server,nowait" </dev/null >/dev/null 2>&1 &
  local pid=$!
  local result=0
  python3 - "$monitor" "$log" "0x$stubs" <<'PY' || result=1
import json, os, re, socket, sys, time
monitor, log, stubs = sys.argv[1], sys.argv[2], int(sys.argv[3], 16)

deadline = time.time() + 30
while time.time() < deadline:
    if os.path.exists(log) and 'SEC: exception 6' in open(log, errors='replace').read():
        break
    time.sleep(0.2)
else:
    sys.exit('SEC never reported exception 6')

sock = socket.socket(socket.AF_UNIX)
sock.connect(monitor)
sock.settimeout(5)
replies = sock.makefile('r')

def send(message):
    sock.sendall(json.dumps(message).encode() + b'\n')
    while True:
        reply = json.loads(replies.readline())
        if 'return' in reply or 'error' in reply:
            return reply

def ask(command):
    reply = send({'execute': 'human-monitor-command', 'arguments': {'command-line': command}})
    return reply.get('return', '')

json.loads(replies.readline())
send({'execute': 'qmp_capabilities'})
registers = ask('info registers')

def word(address):
    answer = ask('xp /1wx 0x%x' % address)
    return int(re.search(r': (0x[0-9a-f]+)', answer).group(1), 16)

def header_sum(address, length):
    total = 0
    for offset in range(0, length, 4):
        value = word(address + offset)
        total += (value & 0xFFFF) + (value >> 16)
    return total & 0xFFFF

cr0 = int(re.search(r'CR0=([0-9a-f]+)', registers).group(1), 16)
eflags = int(re.search(r'EFL=([0-9a-f]+)', registers).group(1), 16)
gate = stubs + 6 * 8
checks = [
    ('protection on', cr0 & 1 == 1),
    ('paging off', cr0 & 0x80000000 == 0),
    ('interrupts off', eflags & 0x200 == 0),
    ('32-bit flat code segment', re.search(r'CS =0008 00000000 ffffffff 00cf9b00', registers) is not None),
    ('flat data segment', re.search(r'DS =0010 00000000 ffffffff 00cf9300', registers) is not None),
    ('IDT of 32 gates at 0x810008', re.search(r'IDT= +00810008 000000ff', registers) is not None),
    ('services pointer below the IDT is 0', word(0x810004) == 0),
    ('gate 6 low half', word(0x810008 + 6 * 8) == (0x0008 << 16) | (gate & 0xFFFF)),
    ('gate 6 high half', word(0x810008 + 6 * 8 + 4) == (gate & 0xFFFF0000) | 0x8E00),
    ('stack bottom keeps the fill pattern', word(0x818000) == 0x5AA55AA5),
    ('stack middle keeps the fill pattern', word(0x81C000) == 0x5AA55AA5),
    # The patched volume is 0x10000 bytes of erased flash with a header.
    ('volume copied with its signature', word(0x820000 + 40) == 0x4856465F),
    ('volume copied to its last word', word(0x820000 + 0xFFFC) == 0xFFFFFFFF),
    ('nothing copied beyond the volume', word(0x820000 + 0x10000) == 0),
    # The main volume: an FFS2 header of 0x48 bytes whose 16-bit words sum
    # to 0, 0xC00000 bytes long, erased after the header.
    ('main volume signature', word(0x900000 + 40) == 0x4856465F),
    ('main volume length', word(0x900000 + 32) == 0xC00000 and word(0x900000 + 36) == 0),
    ('main volume file system', word(0x900000 + 16) == 0x8C8CE578),
    ('main volume header checksum', header_sum(0x900000, 0x48) == 0),
    ('main volume erased after its header', word(0x900000 + 0x48) == 0xFFFFFFFF),
    ('main volume erased to its end', word(0x900000 + 0xC00000 - 4) == 0xFFFFFFFF),
]
send({'execute': 'quit'})
bad = [what for what, ok in checks if not ok]
if bad:
    print(registers)
    sys.exit('wrong state: ' + ', '.join(bad))
PY
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ "$result" = 0 ]; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    cat "$log" 2>/dev/null || true
    failed=1
  fi
}
check_state

exit $failed
