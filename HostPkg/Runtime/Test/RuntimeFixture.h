/** @file
  The fixture of the runtime services' tests: a runtime over a variable
  file in a fresh folder, a virtual clock, and the reports and resets it
  produced.  Tests call the services through the table, as an image does.
**/

#ifndef HOST_RUNTIME_TEST_RUNTIME_FIXTURE_H_
#define HOST_RUNTIME_TEST_RUNTIME_FIXTURE_H_

#include "HostRuntime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Kov::Host::Test {

inline constexpr EFI_GUID  kVendorA = {
  0x3C4E2A10, 0x5B61, 0x4D7A, { 0x9E, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66 }
};
inline constexpr EFI_GUID  kVendorB = {
  0x3C4E2A10, 0x5B61, 0x4D7A, { 0x9E, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x67 }
};

inline constexpr UINT32  kBs     = EFI_VARIABLE_BOOTSERVICE_ACCESS;
inline constexpr UINT32  kNvBs   = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
inline constexpr UINT32  kNvBsRt = kNvBs | EFI_VARIABLE_RUNTIME_ACCESS;
inline constexpr UINT32  kBsRt   = kBs | EFI_VARIABLE_RUNTIME_ACCESS;

/// A fresh folder, removed with everything in it at the end.
class TEMPORARY_FOLDER {
public:
  TEMPORARY_FOLDER ()
  {
    std::string  Pattern = (std::filesystem::temp_directory_path () / "HostRuntimeTest.XXXXXX").string ();
    if (mkdtemp (Pattern.data ()) == nullptr) {
      ADD_FAILURE () << "cannot create a temporary folder";
    }

    mPath = Pattern;
  }

  ~TEMPORARY_FOLDER ()
  {
    std::error_code  Ignored;
    std::filesystem::permissions (mPath, std::filesystem::perms::owner_all, Ignored);
    std::filesystem::remove_all (mPath, Ignored);
  }

  const std::filesystem::path &
  Path () const
  {
    return mPath;
  }

private:
  std::filesystem::path  mPath;
};

inline std::vector<UINT8>
ReadBytes (
  const std::filesystem::path  &File
  )
{
  std::ifstream  Stream (File, std::ios::binary);

  return std::vector<UINT8> (std::istreambuf_iterator<char> (Stream), std::istreambuf_iterator<char> ());
}

inline void
WriteBytes (
  const std::filesystem::path  &File,
  const std::vector<UINT8>     &Bytes
  )
{
  std::ofstream  Stream (File, std::ios::binary | std::ios::trunc);

  Stream.write (reinterpret_cast<const char *> (Bytes.data ()), static_cast<std::streamsize> (Bytes.size ()));
}

inline std::vector<UINT8>
BytesOf (
  std::string_view  Text
  )
{
  return std::vector<UINT8> (Text.begin (), Text.end ());
}

/// What RuntimeTest::Get gives for a failed read.
inline std::string
Failed (
  EFI_STATUS  Status
  )
{
  return "status " + std::to_string (Status & ~MAX_BIT);
}

struct WALKED_VARIABLE {
  EFI_GUID          Guid;
  std::u16string    Name;

  bool
  operator== (
    const WALKED_VARIABLE  &Other
    ) const
  {
    return (std::memcmp (&Guid, &Other.Guid, sizeof (Guid)) == 0) && (Name == Other.Name);
  }
};

inline std::ostream &
operator<< (
  std::ostream           &Stream,
  const WALKED_VARIABLE  &Variable
  )
{
  Stream << std::hex << Variable.Guid.Data1 << "-" << Variable.Guid.Data4[7] << ":";
  for (char16_t Character : Variable.Name) {
    Stream << static_cast<char> (Character);
  }

  return Stream;
}

class RuntimeTest : public ::testing::Test {
protected:
  RuntimeTest ()
  {
    StartRun ();
  }

  /// Ends the current run (if any) and starts the next over the same file.
  void
  StartRun ()
  {
    Runtime.reset ();
    Runtime = std::make_unique<HostRuntime> (
                File,
                Clock,
                [this] (const HostResetRecord &Reset) { Resets.push_back (Reset); },
                [this] (std::string_view Message) { Messages.emplace_back (Message); }
                );
    Rt = Runtime->Table ();
  }

  EFI_STATUS
  Set (
    const CHAR16        *Name,
    UINT32              Attributes,
    std::string_view    Data,
    const EFI_GUID      &Guid = kVendorA
    )
  {
    return Rt->SetVariable (Name, &Guid, Attributes, Data.size (), Data.empty () ? nullptr : Data.data ());
  }

  /// The value, or the failure's status as text.
  std::string
  Get (
    const CHAR16    *Name,
    const EFI_GUID  &Guid = kVendorA
    )
  {
    std::string  Buffer (VariableStore::kMaxVariableSize, '\0');
    UINTN        Size   = Buffer.size ();
    EFI_STATUS   Status = Rt->GetVariable (Name, &Guid, nullptr, &Size, Buffer.data ());

    return EFI_ERROR (Status) ? Failed (Status) : Buffer.substr (0, Size);
  }

  UINT32
  AttributesOf (
    const CHAR16    *Name,
    const EFI_GUID  &Guid = kVendorA
    )
  {
    UINT32  Attributes = 0;
    UINTN   Size       = 0;

    EXPECT_EQ (Rt->GetVariable (Name, &Guid, &Attributes, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    return Attributes;
  }

  /// Every variable in walk order, asking with a buffer that starts at 2
  /// bytes and grows to the size asked for, as the shell's dmpstore does.
  std::vector<WALKED_VARIABLE>
  Walk ()
  {
    std::vector<WALKED_VARIABLE>  Result;
    std::vector<CHAR16>           Name (1, u'\0');
    EFI_GUID                      Guid {};

    for (;;) {
      UINTN       Size   = Name.size () * sizeof (CHAR16);
      EFI_STATUS  Status = Rt->GetNextVariableName (&Size, Name.data (), &Guid);
      if (Status == EFI_BUFFER_TOO_SMALL) {
        Name.resize (Size / sizeof (CHAR16));
        continue;
      }

      if (Status == EFI_NOT_FOUND) {
        return Result;
      }

      if (Status != EFI_SUCCESS) {
        ADD_FAILURE () << "GetNextVariableName: " << (Status & ~MAX_BIT);
        return Result;
      }

      Result.push_back ({ Guid, std::u16string (Name.data ()) });
    }
  }

  TEMPORARY_FOLDER              Folder;
  std::filesystem::path         File = Folder.Path () / "variables.bin";
  VirtualClock                  Clock;
  std::vector<std::string>      Messages;
  std::vector<HostResetRecord>  Resets;
  std::unique_ptr<HostRuntime>  Runtime;
  EFI_RUNTIME_SERVICES          *Rt = nullptr;
};

} // namespace Kov::Host::Test

#endif // HOST_RUNTIME_TEST_RUNTIME_FIXTURE_H_
