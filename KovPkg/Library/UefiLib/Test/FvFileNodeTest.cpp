/** @file
  Unit tests of the firmware-volume file node name.
**/

#include <Library/UefiLib.h>

#include <FakeMachine.h>

#include <cstring>
#include <string>

namespace {

constexpr EFI_GUID  kFileName = {
  0x7C04A583, 0x9E3E, 0x4F1C, { 0xAD, 0x65, 0xE0, 0x52, 0x68, 0xD0, 0xB4, 0xD1 }
};

struct NodeCase {
  UINT8    Type;
  UINT8    SubType;
  bool     IsFvFile;
};

class FvFileNodeNameTest : public ::testing::TestWithParam<NodeCase> {};

TEST_P (FvFileNodeNameTest, NameOnlyForFirmwareVolumeFiles) {
  //
  // The node (type, subtype, 16-bit length, then the GUID) starts at an odd
  // address, as nodes inside a device path may.
  //
  alignas (8) UINT8  Storage[1 + 4 + sizeof (EFI_GUID)];
  UINT8              *Node = Storage + 1;

  Node[0] = GetParam ().Type;
  Node[1] = GetParam ().SubType;
  Node[2] = 4 + sizeof (EFI_GUID);
  Node[3] = 0;
  std::memcpy (Node + 4, &kFileName, sizeof (EFI_GUID));

  CONST EFI_GUID  *Name = FvFileNodeName (reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Node));

  if (GetParam ().IsFvFile) {
    EXPECT_EQ (reinterpret_cast<const UINT8 *>(Name), Node + 4);
  } else {
    EXPECT_EQ (Name, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P (
  Nodes,
  FvFileNodeNameTest,
  ::testing::Values (
               NodeCase { 0x04, 0x06, true },     // media, firmware-volume file
               NodeCase { 0x04, 0x04, false },    // media, file path
               NodeCase { 0x04, 0x07, false },    // media, firmware volume
               NodeCase { 0x01, 0x06, false },    // hardware type, same subtype
               NodeCase { 0x7F, 0xFF, false }     // end of path
               ),
  [] (const auto &Info) {
    return "Type" + std::to_string (Info.param.Type) + "SubType" + std::to_string (Info.param.SubType);
  }
  );

TEST (FvFileNodeNameAssertionTest, NullNode) {
  EXPECT_ASSERTION (FvFileNodeName (nullptr), "FvDevicePathNode != ((void *) 0)");
}

} // namespace
