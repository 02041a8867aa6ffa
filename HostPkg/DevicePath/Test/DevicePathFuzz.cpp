/** @file
  Fuzz target of the device-path text conversions.

  The first byte picks the direction.  Bytes to text: the rest is a path
  in a buffer of the services' full bound, so that no walk can leave it;
  it is printed in all four flag combinations, through the protocol and
  the host routines.  Text to bytes: the rest is UTF-16 text.  Either way,
  printing loses nothing: the full text of a path (with or without
  shortcuts) parses back to the same bytes, for every path that text can
  describe at all.
**/

#include <HostDevicePath.h>

#include <Core/HeapPool.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Kov::Host::kMaxDevicePathSize;

Kov::Host::DevicePathServices &
Services ()
{
  static Kov::Host::DevicePathServices  Instance (Kov::Host::HeapPoolBootServices ());

  return Instance;
}

/// Traps unless Text parses back to exactly Path.
void
CheckReadsBack (
  const std::vector<UINT8>              &Path,
  const std::optional<std::u16string>  &Text
  )
{
  if (!Text.has_value ()) {
    __builtin_trap ();
  }

  std::optional<std::vector<UINT8> >  Again = Kov::Host::DevicePathFromText (*Text);
  if (!Again.has_value () || (*Again != Path)) {
    __builtin_trap ();
  }
}

/// Traps unless a path's texts read back as the path.
void
CheckRoundTrip (
  const std::vector<UINT8>  &Path
  )
{
  CheckReadsBack (Path, Kov::Host::DevicePathToText (Path.data (), Path.size (), false, false));
  CheckReadsBack (Path, Kov::Host::DevicePathToText (Path.data (), Path.size (), false, true));
}

/// TRUE when text can describe the path: its only end-type nodes are
/// 4-byte end-of-instance nodes and the final 4-byte end node.
bool
TextCanDescribe (
  const UINT8  *Path,
  size_t       Size
  )
{
  for (size_t Offset = 0; Offset < Size; Offset += Path[Offset + 2] | (Path[Offset + 3] << 8)) {
    const UINT8  *Node = Path + Offset;
    if (Node[0] != END_DEVICE_PATH_TYPE) {
      continue;
    }

    if ((Node[2] != 4) || (Node[3] != 0) ||
        ((Node[1] != END_INSTANCE_DEVICE_PATH_SUBTYPE) && (Node[1] != END_ENTIRE_DEVICE_PATH_SUBTYPE)))
    {
      return false;
    }
  }

  return true;
}

void
FuzzPathToText (
  const UINT8  *Data,
  size_t       Size
  )
{
  std::vector<UINT8>  Buffer (kMaxDevicePathSize, 0);
  std::memcpy (Buffer.data (), Data, Size);
  auto  *Path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Buffer.data ());

  for (int Flags = 0; Flags < 4; Flags++) {
    bool                           DisplayOnly    = (Flags & 1) != 0;
    bool                           AllowShortcuts = (Flags & 2) != 0;
    std::optional<std::u16string>  Text           = Kov::Host::DevicePathToText (Buffer.data (), Size, DisplayOnly,
                                                      AllowShortcuts);
    if (Text.has_value ()) {
      Kov::Host::DevicePathFromText (*Text);
    }

    std::free (Services ().ToText.ConvertDevicePathToText (Path, DisplayOnly, AllowShortcuts));
    std::free (Services ().ToText.ConvertDeviceNodeToText (Path, DisplayOnly, AllowShortcuts));
  }

  size_t  PathSize = Kov::Host::DevicePathSize (Buffer.data (), Size);
  if ((PathSize != 0) && TextCanDescribe (Buffer.data (), PathSize)) {
    CheckRoundTrip (std::vector<UINT8> (Buffer.begin (), Buffer.begin () + PathSize));
  }

  UINTN                     InstanceSize = 0;
  EFI_DEVICE_PATH_PROTOCOL  *Cursor      = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(Path);
  for (int Instance = 0; Cursor != nullptr && Instance < 64; Instance++) {
    std::free (Services ().Utilities.GetNextDevicePathInstance (&Cursor, &InstanceSize));
  }

  std::free (Services ().Utilities.AppendDevicePath (Path, Path));
}

void
FuzzTextToPath (
  const UINT8  *Data,
  size_t       Size
  )
{
  std::u16string  Text (Size / 2, u'\0');
  std::memcpy (Text.data (), Data, Text.size () * sizeof (CHAR16));

  std::optional<std::vector<UINT8> >  Path = Kov::Host::DevicePathFromText (Text);
  if (Path.has_value ()) {
    if (Kov::Host::DevicePathSize (Path->data (), Path->size ()) != Path->size ()) {
      __builtin_trap ();
    }

    CheckRoundTrip (*Path);
  }

  //
  // The protocol reads up to the first NUL, as an image's string ends.
  //
  std::free (Services ().FromText.ConvertTextToDevicePath (Text.c_str ()));
  std::free (Services ().FromText.ConvertTextToDeviceNode (Text.c_str ()));
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput (
  const UINT8  *Data,
  size_t       Size
  )
{
  if ((Size == 0) || (Size > 4096)) {
    return 0;
  }

  if ((Data[0] & 1) == 0) {
    FuzzPathToText (Data + 1, Size - 1);
  } else {
    FuzzTextToPath (Data + 1, Size - 1);
  }

  return 0;
}
