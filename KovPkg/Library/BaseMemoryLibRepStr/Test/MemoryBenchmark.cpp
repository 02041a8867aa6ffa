/** @file
  The memory routines against the C library's memcpy, memset and memcmp.
**/

#include <Library/BaseMemoryLib.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Measures each memory routine and its C library counterpart on the same buffer sizes, from 64
// bytes to 64 MiB. Every benchmark allocates and fills its buffers before the timed loop, repeats
// one call inside it, and finally reports the bytes handled, so the results can be read as
// throughput and compared in pairs.
constexpr int64_t  kSizes[] = { 64, 4 << 10, 1 << 20, 64 << 20 };

//
// Two buffers of the benchmark's size, filled so that the pages exist
// before the clock starts.
//
struct BUFFERS {
  std::vector<UINT8>    Source;
  std::vector<UINT8>    Destination;

  explicit BUFFERS (
    size_t  Size
    )
    : Source (Size, 0x5A), Destination (Size, 0x5A)
  {
  }
};

void
SetBytes (
  benchmark::State  &State
  )
{
  // range (0) is the size the benchmark was registered with; multiplied by the number of
  // iterations it gives the total that the library turns into bytes per second.
  State.SetBytesProcessed ((int64_t)State.iterations () * State.range (0));
}

void
CopyBytesBenchmark (
  benchmark::State  &State
  )
{
  BUFFERS  Buffers ((size_t)State.range (0));

  for (auto _ : State) {
    CopyBytes (Buffers.Destination.data (), Buffers.Source.data (), Buffers.Source.size ());
    // Makes the compiler assume that memory is read here. Without it the library call in the
    // matching memcpy loop could be dropped, as nothing uses the copied bytes.
    benchmark::ClobberMemory ();
  }

  SetBytes (State);
}

void
MemcpyBenchmark (
  benchmark::State  &State
  )
{
  BUFFERS  Buffers ((size_t)State.range (0));

  for (auto _ : State) {
    std::memcpy (Buffers.Destination.data (), Buffers.Source.data (), Buffers.Source.size ());
    benchmark::ClobberMemory ();
  }

  SetBytes (State);
}

void
FillBytesBenchmark (
  benchmark::State  &State
  )
{
  BUFFERS  Buffers ((size_t)State.range (0));

  for (auto _ : State) {
    // The same value as in the memset benchmark, so that both do equal work.
    FillBytes (Buffers.Destination.data (), Buffers.Destination.size (), 0xA5);
    benchmark::ClobberMemory ();
  }

  SetBytes (State);
}

void
ZeroBytesBenchmark (
  benchmark::State  &State
  )
{
  BUFFERS  Buffers ((size_t)State.range (0));

  for (auto _ : State) {
    ZeroBytes (Buffers.Destination.data (), Buffers.Destination.size ());
    benchmark::ClobberMemory ();
  }

  SetBytes (State);
}

void
MemsetBenchmark (
  benchmark::State  &State
  )
{
  BUFFERS  Buffers ((size_t)State.range (0));

  for (auto _ : State) {
    std::memset (Buffers.Destination.data (), 0xA5, Buffers.Destination.size ());
    benchmark::ClobberMemory ();
  }

  SetBytes (State);
}

//
// Equal buffers: both routines have to read everything.
//
void
CompareBytesBenchmark (
  benchmark::State  &State
  )
{
  BUFFERS  Buffers ((size_t)State.range (0));

  for (auto _ : State) {
    // The result is otherwise unused, so this keeps the comparison from being optimised away. The
    // loop writes nothing, and the buffers stay equal for all iterations.
    benchmark::DoNotOptimize (CompareBytes (Buffers.Destination.data (), Buffers.Source.data (), Buffers.Source.size ()));
  }

  SetBytes (State);
}

void
MemcmpBenchmark (
  benchmark::State  &State
  )
{
  BUFFERS  Buffers ((size_t)State.range (0));

  for (auto _ : State) {
    benchmark::DoNotOptimize (std::memcmp (Buffers.Destination.data (), Buffers.Source.data (), Buffers.Source.size ()));
  }

  SetBytes (State);
}

void
Sizes (
  benchmark::internal::Benchmark  *Benchmark
  )
{
  // Each Arg adds a separate run of the benchmark, with Size as its range (0).
  for (int64_t Size : kSizes) {
    Benchmark->Arg (Size);
  }
}

BENCHMARK (CopyBytesBenchmark)->Apply (Sizes);
BENCHMARK (MemcpyBenchmark)->Apply (Sizes);
BENCHMARK (FillBytesBenchmark)->Apply (Sizes);
BENCHMARK (ZeroBytesBenchmark)->Apply (Sizes);
BENCHMARK (MemsetBenchmark)->Apply (Sizes);
BENCHMARK (CompareBytesBenchmark)->Apply (Sizes);
BENCHMARK (MemcmpBenchmark)->Apply (Sizes);

} // namespace

// Defines main, which has to stand outside the unnamed namespace to be the program's entry point.
BENCHMARK_MAIN ();
