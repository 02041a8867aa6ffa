/** @file
  A foundation with its PPI database and firmware-volume services, and
  volumes made by the volume builder from a readable description, placed
  in the fixture's memory and known as the foundation's volume 0.
**/

#ifndef KOV_PEI_FW_VOL_FIXTURE_H_
#define KOV_PEI_FW_VOL_FIXTURE_H_

#include "../FwVolInternal.h"
#include "../../Memory/Test/PeiMemoryFixture.h"

#include <Description.h>
#include <VolumeBuilder.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Kov::Test {

class FwVolFixture : public PeiMemoryFixture {
protected:
  static constexpr const char  *kHeader =
    "guid gFirst  11111111-2222-3333-4444-555555555555\n"
    "guid gSecond 66666666-7777-8888-9999-AAAAAAAAAAAA\n"
    "guid gThird  12345678-0000-0000-0000-000000000003\n"
    "guid gPpi    F894643D-C449-42D1-8EA8-85BDD8C65BDE\n"
    "block-size 0x1000\n";

  void
  SetUp (
    ) override
  {
    PeiMemoryFixture::SetUp ();
    UsePpiDatabase ();
    Private.ServicesTable.FfsFindNextVolume = PeiFfsFindNextVolume;
    Private.ServicesTable.FfsFindNextFile  = PeiFfsFindNextFile;
    Private.ServicesTable.FfsFindSectionData = PeiFfsFindSectionData;
    Private.ServicesTable.FfsFindFileByName = PeiFfsFindFileByName;
    Private.ServicesTable.FfsGetFileInfo   = PeiFfsGetFileInfo;
    Private.ServicesTable.FfsGetVolumeInfo = PeiFfsGetVolumeInfo;
    Private.ServicesTable.FindSectionData3 = PeiFfsFindSectionData3;
    Private.ServicesTable.FfsGetFileInfo2  = PeiFfsGetFileInfo2;
    ASSERT_EQ (PeiInstallPpi (Services (), &gPeiFfs2FvPpiDescriptor), EFI_SUCCESS);
    ASSERT_EQ (PeiInstallPpi (Services (), &gPeiFfs3FvPpiDescriptor), EFI_SUCCESS);
    Private.Fv         = Records;
    Private.MaxFvCount = sizeof (Records) / sizeof (Records[0]);
  }

  void
  TearDown (
    ) override
  {
    for (auto *Volume : Volumes) {
      std::free (Volume);
    }

    PeiMemoryFixture::TearDown ();
  }

  using FILES = std::map<std::string, std::vector<uint8_t>>;

  /// The bytes of the volume of Body (after the common header, Attributes
  /// and FileSystem); sections that name files take them from Files.
  static std::vector<uint8_t>
  BuildVolumeBytes (
    const std::string  &Body,
    const std::string  &Attributes = "0x0004FEFF",
    const std::string  &FileSystem = "ffs2",
    const FILES        &Files = {},
    const std::string  &Size = "0x4000"
    )
  {
    auto  Description = FirmwareVolume::ParseVolumeDescription (
                          std::string (kHeader) + "size " + Size + "\nattributes " + Attributes + "\nfile-system " + FileSystem + "\n" + Body,
                          "Test.fv"
                          );

    return FirmwareVolume::BuildVolume (Description, [&Files] (const std::string &Path) -> std::vector<uint8_t> {
             auto  Found = Files.find (Path);
             if (Found == Files.end ()) {
               ADD_FAILURE () << "no file " << Path;
               return {};
             }

             return Found->second;
           });
  }

  /// The volume copied to memory aligned to Alignment (at least 16), kept
  /// for the test's lifetime.
  UINT8 *
  PlaceVolume (
    const std::vector<uint8_t>  &Bytes,
    UINTN                       Alignment = 16
    )
  {
    auto  *Volume = static_cast<UINT8 *>(std::aligned_alloc (Alignment, ALIGN_VALUE (Bytes.size (), Alignment)));

    std::memcpy (Volume, Bytes.data (), Bytes.size ());
    Volumes.push_back (Volume);
    return Volume;
  }

  /// The volume of Body placed in memory and added to the known volumes
  /// with the PPI of its file system.  The returned bytes may be changed
  /// to corrupt it.
  UINT8 *
  AddVolume (
    const std::string  &Body,
    const std::string  &Attributes = "0x0004FEFF",
    const std::string  &FileSystem = "ffs2",
    const FILES        &Files = {}
    )
  {
    UINT8  *Volume = PlaceVolume (BuildVolumeBytes (Body, Attributes, FileSystem, Files));

    EFI_PEI_FIRMWARE_VOLUME_PPI  *Ppi = nullptr;
    auto                         *Header = reinterpret_cast<EFI_FIRMWARE_VOLUME_HEADER *>(Volume);

    EXPECT_EQ (PeiLocatePpi (Services (), &Header->FileSystemGuid, 0, nullptr, (VOID **)&Ppi), EFI_SUCCESS);
    AppendFvRecord (&Private, Header, Ppi, Volume, 0);
    return Volume;
  }

  EFI_PEI_FIRMWARE_VOLUME_PPI *
  PpiOf (
    UINTN  Index
    )
  {
    return Private.Fv[Index].VolumePpi;
  }

  // The names' last GUID byte of every file the search finds, in order.
  std::vector<UINT8>
  FindAll (
    UINT8      *Volume,
    EFI_FV_FILETYPE  SearchType
    )
  {
    std::vector<UINT8>   Found;
    EFI_PEI_FILE_HANDLE  File = nullptr;

    while (PeiFfsFindNextFile (Services (), SearchType, Volume, &File) == EFI_SUCCESS) {
      Found.push_back (static_cast<EFI_FFS_FILE_HEADER *>(File)->Name.Data4[7]);
    }

    EXPECT_EQ (File, nullptr);
    return Found;
  }

  PEI_FV_RECORD         Records[4]{};
  std::vector<UINT8 *>  Volumes;
};

} // namespace Kov::Test

#endif // KOV_PEI_FW_VOL_FIXTURE_H_
