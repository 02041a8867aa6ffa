/** @file
  The engine against the C library's snprintf on the texts firmware prints
  most: a debug line, a GUID and a long string.
**/

#include <Library/PrintLib.h>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

namespace {

constexpr GUID  mGuid = {
  0x8BE4DF61, 0x93CA, 0x11D2, { 0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C }
};

// With two brackets and the terminator this makes 203 bytes, so neither printer cuts it in a
// 256-byte buffer.
const std::string  mLongText (200, 'x');

void
DebugLineEngine (
  benchmark::State  &State
  )
{
  CHAR8  Buffer[256];

  for (auto _ : State) {
    // DoNotOptimize keeps the returned length alive, and ClobberMemory makes the compiler treat
    // the buffer as read, so the formatting cannot be dropped as dead work.
    benchmark::DoNotOptimize (AsciiFormatToBuffer (Buffer, sizeof (Buffer), "%a: device %d at 0x%08x\n", "PciBus", 3, 0xFEC00000));
    benchmark::ClobberMemory ();
  }
}

void
DebugLineSnprintf (
  benchmark::State  &State
  )
{
  char  Buffer[256];

  for (auto _ : State) {
    // Written to give the same bytes as the engine, which prints "%x" in upper case and turns "\n"
    // into "\r\n". Changing one format means changing the other, or the two timings no longer
    // compare equal work.
    benchmark::DoNotOptimize (std::snprintf (Buffer, sizeof (Buffer), "%s: device %d at 0x%08X\r\n", "PciBus", 3, 0xFEC00000));
    benchmark::ClobberMemory ();
  }
}

void
GuidEngine (
  benchmark::State  &State
  )
{
  CHAR8  Buffer[64];

  for (auto _ : State) {
    benchmark::DoNotOptimize (AsciiFormatToBuffer (Buffer, sizeof (Buffer), "%g", &mGuid));
    benchmark::ClobberMemory ();
  }
}

void
GuidSnprintf (
  benchmark::State  &State
  )
{
  char  Buffer[64];

  for (auto _ : State) {
    // The C library has no GUID directive, so the structure is spelled out field by field. The
    // result is the 36 characters that "%g" gives.
    benchmark::DoNotOptimize (
                 std::snprintf (
                   Buffer,
                   sizeof (Buffer),
                   "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                   mGuid.Data1,
                   mGuid.Data2,
                   mGuid.Data3,
                   mGuid.Data4[0],
                   mGuid.Data4[1],
                   mGuid.Data4[2],
                   mGuid.Data4[3],
                   mGuid.Data4[4],
                   mGuid.Data4[5],
                   mGuid.Data4[6],
                   mGuid.Data4[7]
                   )
                 );
    benchmark::ClobberMemory ();
  }
}

void
LongStringEngine (
  benchmark::State  &State
  )
{
  CHAR8  Buffer[256];

  for (auto _ : State) {
    // The engine's "%a" takes an ASCII string, as "%s" does in snprintf; its own "%s" would read
    // UCS-2.
    benchmark::DoNotOptimize (AsciiFormatToBuffer (Buffer, sizeof (Buffer), "[%a]", mLongText.c_str ()));
    benchmark::ClobberMemory ();
  }
}

void
LongStringSnprintf (
  benchmark::State  &State
  )
{
  char  Buffer[256];

  for (auto _ : State) {
    benchmark::DoNotOptimize (std::snprintf (Buffer, sizeof (Buffer), "[%s]", mLongText.c_str ()));
    benchmark::ClobberMemory ();
  }
}

} // namespace

// Registered in pairs, engine first, so that the two results for one text stand next to each other
// in the report.
BENCHMARK (DebugLineEngine);
BENCHMARK (DebugLineSnprintf);
BENCHMARK (GuidEngine);
BENCHMARK (GuidSnprintf);
BENCHMARK (LongStringEngine);
BENCHMARK (LongStringSnprintf);

BENCHMARK_MAIN ();
