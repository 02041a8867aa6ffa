#!/usr/bin/env bash
# Boots a flash image through the early phase to the DXE IPL stand-in and
# checks the debug log: the exit status the stand-in gives, the modules in
# their dependency order, the move to permanent memory, the status codes the
# memory status-code handler recorded (when the flash has it) and the
# decoded HOB list, and what the case adds.
#
#   PeiBoot.sh QEMU CASE FLASH WORKDIR
#
# CASE is Boot (the flash `./vorl run pei` boots), UnmetDependency,
# CorruptFile, TwoVolumes or BadHob (see the .fvd.in snippets beside this
# script), OwnMigration (a SEC without a temporary-RAM-support PPI: the
# foundation moves temporary RAM itself) or RefusedMigration (a SEC whose
# PPI refuses to move it: the foundation stops at an assertion, and the
# run ends as soon as the log shows it).
set -euo pipefail

qemu=$1
case_name=$2
flash=$3
work=$4
mkdir -p "$work"
image=$work/$case_name.fd
log=$work/$case_name.log
cp "$flash" "$image"

# File names in the volumes (see QemuPkg/Pei.fvd.in and the snippets).
ostrane=52C05B14-0B98-496C-BC3B-04B50211D680
dxe_ipl=65F1014D-DA0E-45C0-B51D-693B14B91CD3
memory=C4F65998-6759-4C62-9828-F2387C950BA5
router=2C500123-DA17-412B-9623-261071F63198
handler=4FD738FD-ED09-4F1C-B52E-BD9A4E9670E9
never_runs=A7E31599-315C-4D92-B01D-796364FD16AB
corrupt=AE83B659-5ADF-4E19-88A1-8D3B5874915D
inner_module=3C7D5508-897F-4D6A-8937-9AC35F1CD6F8
inner_file=926EC612-16C8-420C-BA10-871B38C60291
inner_volume=DB008259-F82C-49B3-AD48-75DA827C133A

if [ "$case_name" = CorruptFile ]; then
  # One byte of the file's first section flipped: its data checksum fails.
  python3 - "$image" "$corrupt" <<'PY'
import sys, uuid
path, name = sys.argv[1], uuid.UUID(sys.argv[2]).bytes_le
data = bytearray(open(path, 'rb').read())
at = data.find(name)
assert at >= 0 and data.find(name, at + 1) < 0, 'the file name must occur once'
data[at + 24 + 6] ^= 0xFF
open(path, 'wb').write(data)
PY
fi

problems=()
has() { grep -qF -- "$1" "$log"; }
need() { has "$1" || problems+=("no line '$1'"); }
never() { ! has "$1" || problems+=("unexpected '$1'"); }
# The line number of the first line holding $1 (0 when there is none).
line_of() { grep -nF -- "$1" "$log" | head -n 1 | cut -d: -f1 || true; }

report() {
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   $case_name"
    exit 0
  fi
  echo "FAIL $case_name: ${problems[*]}"
  echo "---- debug log:"
  cat "$log" 2>/dev/null || true
  echo "----"
  exit 1
}

rm -f "$log"
status=0
timeout 60 "$qemu" -machine q35 -m 256 -nographic -no-reboot -accel tcg \
  -bios "$image" -debugcon "file:$log" -global isa-debugcon.iobase=0x402 \
  -device isa-debug-exit,iobase=0xf4,iosize=0x04 -serial none -monitor none \
  </dev/null >/dev/null 2>&1 &
qemu_pid=$!

if [ "$case_name" = RefusedMigration ]; then
  # A failed assertion spins: wait for its line (or QEMU's end), give the
  # line time to be written out whole, then stop the run.
  for _ in $(seq 600); do
    if [ -f "$log" ] && grep -q '^ASSERT ' "$log"; then
      sleep 0.5
      break
    fi
    kill -0 "$qemu_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$qemu_pid" 2>/dev/null || true
  wait "$qemu_pid" 2>/dev/null || true

  need "SEC: refusing to move temporary RAM"
  need "ASSERT_EFI_ERROR (Status = Access Denied)"
  need "ASSERT KovModulePkg/Core/Pei/Dispatcher/StackSwitch.cpp("
  never "Pages Offset"
  never "Loading PEIM $ostrane"
  never "DXE IPL Entry"
  report
fi

wait "$qemu_pid" || status=$?

# QEMU_EXIT_DXE_IPL_REACHED (0x20) gives status 65; a malformed HOB list,
# QEMU_EXIT_DXE_IPL_BAD_HOBS (0x21), 67.
want_status=65
verdict="DXE IPL stand-in: HOB list clean, stopping"
if [ "$case_name" = BadHob ]; then
  want_status=67
  verdict="DXE IPL stand-in: HOB list MALFORMED, stopping"
fi

[ "$status" = "$want_status" ] || problems+=("exit status $status, expected $want_status")
never "ASSERT"
never "exception"
need "DXE IPL Entry"
need "$verdict"

# Leaving temporary RAM: SEC's migration (or, without SEC's PPI, the
# foundation's own), then the foundation's copy of itself loaded into
# permanent memory.  The new stack's top is 0x1020000.  SEC's migration
# puts the heap (from 0x810110) right there; the foundation's own puts the
# one hole of temporary RAM there, SEC's 0x110 bytes of data below the
# heap, and the heap right above it.  The top two pages of permanent
# memory take the IDT with the services pointer below it and the page the
# memory module allocated before memory (at 0x817000), in the order the
# migration moves them: SEC's moves the IDT first, the foundation's own
# the page.
need "Stack Hob: BaseAddress=0x1000000 Length=0x20000"
if [ "$case_name" = OwnMigration ]; then
  need "SEC: entering the PEI foundation at 0x"
  need ", without a temporary-RAM-support PPI"
  never "SEC: moving temporary RAM"
  need "Heap Offset = 0x810000 Stack Offset = 0x800000"
  moved="Hole 0: BaseAddress=0x810000 Length=0x110 -> 0x1020000"
  never "Hole 1:"
  never "Hole 2:"
  need "HOB list at 0x01020110:"
  idt_page=0x1FFE000-0x1FFEFFF
  early_page=0x1FFF000
else
  need "Heap Offset = 0x80FEF0 Stack Offset = 0x800000"
  moved="SEC: moving temporary RAM: stack 0x00818000 -> 0x01018000"
  never "Hole "
  need "HOB list at 0x01020000:"
  idt_page=0x1FFF000-0x1FFFFFF
  early_page=0x1FFE000
fi
need "$moved"
[ "$(line_of "$moved")" -lt "$(line_of "Loading PEIM $ostrane")" ] 2>/dev/null ||
  problems+=("the foundation was not loaded again after the move")
need "  memory allocation $idt_page, boot-services code"
need "MemoryInstaller: waiting for memory in the page at 0x817000"
need "Pages Offset = 0x$(printf %X $((early_page - 0x817000)))"
need "  memory allocation $early_page-$(printf 0x%X $((early_page + 0xFFF))), boot-services data"
need "MemoryInstaller: memory discovered; its page from before memory at $early_page, intact"

# Dispatch order: the router, the handler, the memory, the DXE IPL when the
# status-code modules are there; else the memory, then the DXE IPL.
order=("$memory" "$dxe_ipl")
if has "type 0x06 Trevanth"; then
  order=("$router" "$handler" "$memory" "$dxe_ipl")
fi
previous=0
for name in "${order[@]}"; do
  line=$(line_of "Loading PEIM $name")
  if [ -z "$line" ]; then
    problems+=("module $name never dispatched")
  elif [ "$line" -le "$previous" ]; then
    problems+=("module $name dispatched out of its dependency order")
  else
    previous=$line
  fi
done

# The decoded HOB list: the PHIT over permanent memory, the test's memory
# resource, the stack, and its end.
need "  PHIT: version 9, boot mode 0x0, memory 0x1000000-0x2000000"
need "  resource 0x1000000-0x1FFFFFF, system memory"
need "  memory allocation 0x1000000-0x101FFFF, boot-services data, the stack"
[ "$case_name" = BadHob ] || need "  end of the HOB list:"

# The handler's log: from the end of its own entry, before the memory was
# installed, through the DXE IPL stand-in's start and end.
if has "type 0x06 Trevanth"; then
  codes=$(grep -oE 'status code type 0x00000001 value 0x0302000[23]' "$log" | awk '{print $6}' | head -n 5 | tr '\n' ' ')
  [ "$codes" = "0x03020003 0x03020002 0x03020003 0x03020002 0x03020003 " ] ||
    problems+=("status codes recorded: '$codes'")
fi

case $case_name in
  Boot | OwnMigration) ;;
  UnmetDependency)
    need "file $never_runs type 0x06 NeverRuns"
    never "Loading PEIM $never_runs"
    ;;
  CorruptFile)
    never "Loading PEIM $corrupt"
    never "Corrupt"
    ;;
  BadHob)
    need "a HOB length is too short, not a multiple of 8 or runs past the end of the list"
    never "  end of the HOB list:"
    ;;
  TwoVolumes)
    need "volume 1 at "
    need "name $inner_volume:"
    need "from file $inner_file of volume"
    need "Loading PEIM $inner_module"
    ;;
  *)
    problems+=("unknown case $case_name")
    ;;
esac

report
