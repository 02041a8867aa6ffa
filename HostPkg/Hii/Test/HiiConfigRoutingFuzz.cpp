/** @file
  Fuzz target of the configuration-routing members.

  The input, read as UTF-16, is given to every member as its string.  When
  BlockToConfig answers a request, ConfigToBlock of its answer must write
  back into an empty block exactly the bytes each element read.
**/

#include <HostHiiConfigRouting.h>

#include <Core/HeapPool.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

EFI_HII_CONFIG_ROUTING_PROTOCOL *
Routing ()
{
  static Kov::Host::HiiConfigRouting  Instance (Kov::Host::HeapPoolBootServices ());

  return Instance.Protocol ();
}

constexpr size_t  kBlockSize = 64;

/// The byte at Index of the block that requests read.
UINT8
Pattern (
  size_t  Index
  )
{
  return static_cast<UINT8> (Index * 37 + 11);
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput (
  const UINT8  *Data,
  size_t       Size
  )
{
  std::u16string  Text (Size / 2, u'\0');

  std::memcpy (Text.data (), Data, Text.size () * sizeof (char16_t));
  Text = Text.c_str ();

  EFI_HII_CONFIG_ROUTING_PROTOCOL  *Protocol = Routing ();
  EFI_STRING                       Progress  = nullptr;
  EFI_STRING                       Results   = nullptr;

  Protocol->ExtractConfig (Protocol, Text.data (), &Progress, &Results);
  Protocol->RouteConfig (Protocol, Text.data (), &Progress);

  UINT8  Block[kBlockSize];
  for (size_t Index = 0; Index < kBlockSize; Index++) {
    Block[Index] = Pattern (Index);
  }

  UINT8  Written[kBlockSize] = {};
  UINTN  WrittenSize         = kBlockSize;
  Protocol->ConfigToBlock (Protocol, Text.data (), Written, &WrittenSize, &Progress);

  EFI_STRING  Config = nullptr;
  if (Protocol->BlockToConfig (Protocol, Text.data (), Block, kBlockSize, &Config, &Progress) == EFI_SUCCESS) {
    //
    // Every byte the answer writes is the byte its request read.
    //
    std::memset (Written, 0, sizeof (Written));
    WrittenSize = kBlockSize;
    if (Protocol->ConfigToBlock (Protocol, Config, Written, &WrittenSize, &Progress) != EFI_SUCCESS) {
      __builtin_trap ();
    }

    for (size_t Index = 0; Index < kBlockSize; Index++) {
      if ((Written[Index] != 0) && (Written[Index] != Block[Index])) {
        __builtin_trap ();
      }
    }

    std::free (Config);
  }

  return 0;
}
