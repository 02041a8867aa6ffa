/** @file
  Fuzz target for the splitting of command lines into arguments, which
  reads whatever a user types, a script holds or another image passes.

  The input bytes are taken as little-endian CHAR16 characters, copied into
  an aligned buffer and terminated.  Pool memory comes from the host heap
  (FuzzSupport.h), which counts live buffers.  Beyond not crashing and
  not reaching an assertion, the target checks that both quote modes agree
  on whether a line splits and into how many arguments, that stripping
  quotes never lengthens an argument, and that nothing is left allocated.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../ArgumentSplitting.h"
#include "FuzzSupport.h"

namespace {

constexpr size_t  kMaximumInputBytes = 4096;

[[noreturn]] void
Fail (
  const char  *Text
  )
{
  std::fprintf (stderr, "%s\n", Text);
  std::abort ();
}

/// Frees the arguments; returns their count and fills Lengths.
UINTN
ReleaseArguments (
  CHAR16              **Argv,
  UINTN               Argc,
  std::vector<UINTN>  &Lengths
  )
{
  for (UINTN Index = 0; Index < Argc; Index++) {
    if (Argv[Index] == nullptr) {
      Fail ("an argument is null");
    }

    Lengths.push_back (StrLen (Argv[Index]));
  }

  FreeSplitArguments (Argv, Argc);
  return Argc;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  Kov::Test::FuzzHeapPoolInstall ();

  if (Size > kMaximumInputBytes) {
    Size = kMaximumInputBytes;
  }

  std::vector<CHAR16>  Text (Size / sizeof (CHAR16) + 1, u'\0');
  std::memcpy (Text.data (), Data, Size & ~(size_t)1);

  CHAR16              **Argv = nullptr;
  UINTN               Argc   = 0;
  std::vector<UINTN>  Stripped;
  std::vector<UINTN>  Kept;
  EFI_STATUS          StripStatus = SplitCommandLineToArgv (Text.data (), TRUE, &Argv, &Argc);

  ReleaseArguments (Argv, Argc, Stripped);
  Argv = nullptr;
  Argc = 0;
  EFI_STATUS  KeepStatus = SplitCommandLineToArgv (Text.data (), FALSE, &Argv, &Argc);

  ReleaseArguments (Argv, Argc, Kept);
  if (StripStatus != KeepStatus) {
    Fail ("the quote modes disagree on the status");
  }

  if (Stripped.size () != Kept.size ()) {
    Fail ("the quote modes disagree on the number of arguments");
  }

  for (size_t Index = 0; Index < Kept.size (); Index++) {
    if (Stripped[Index] > Kept[Index]) {
      Fail ("stripping quotes lengthened an argument");
    }
  }

  if (Kov::Test::gFuzzLiveBuffers != 0) {
    Fail ("pool buffers are left allocated");
  }

  return 0;
}
