/** @file
  Reading and writing file data, positions and flushing on a folder
  volume, and handles that are no longer open.
**/

#include "VolumeFixture.h"

namespace Kov::Test {
namespace {

using FileDataTest = VolumeTest;

TEST_F (FileDataTest, ReadsAndWritesAtThePosition) {
  CreateFile (Root (), u"data.bin", "hello world");
  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"data.bin", kWrite, File), EFI_SUCCESS);

  UINT64  Position = 99;
  EXPECT_EQ (File->GetPosition (File.Get (), &Position), EFI_SUCCESS);
  EXPECT_EQ (Position, 0u) << "a new handle starts at the beginning";

  char   Buffer[16] = {};
  UINTN  Size       = 5;
  ASSERT_EQ (File->SetPosition (File.Get (), 6), EFI_SUCCESS);
  ASSERT_EQ (File->Read (File.Get (), &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ (std::string (Buffer, Size), "world");
  EXPECT_EQ (File->GetPosition (File.Get (), &Position), EFI_SUCCESS);
  EXPECT_EQ (Position, 11u);

  //
  // At the end a read gives nothing; beyond it, it is an error.
  //
  Size = sizeof (Buffer);
  EXPECT_EQ (File->Read (File.Get (), &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ (Size, 0u);
  ASSERT_EQ (File->SetPosition (File.Get (), EFI_FILE_POSITION_END_OF_FILE), EFI_SUCCESS);
  EXPECT_EQ (File->GetPosition (File.Get (), &Position), EFI_SUCCESS);
  EXPECT_EQ (Position, 11u);
  ASSERT_EQ (File->SetPosition (File.Get (), 14), EFI_SUCCESS);
  Size = sizeof (Buffer);
  EXPECT_EQ (File->Read (File.Get (), &Size, Buffer), EFI_DEVICE_ERROR);

  //
  // Writing beyond the end fills the gap with zeros.
  //
  Size = 2;
  ASSERT_EQ (File->Write (File.Get (), &Size, const_cast<char *>("!!")), EFI_SUCCESS);
  EXPECT_EQ (Size, 2u);
  EXPECT_EQ (ReadHostFile ("data.bin"), std::string ("hello world\0\0\0!!", 16));
  EXPECT_EQ (FileInfo (File.Get ()).Fixed.FileSize, 16u);
  EXPECT_EQ (FileInfo (File.Get ()).Fixed.PhysicalSize, 4096u) << "whole clusters";
}

TEST_F (FileDataTest, RefusesWhatTheHandleDoesNotAllow) {
  CreateFile (Root (), u"file.txt", "text");
  FileHandle  Reader;
  FileHandle  Directory;
  ASSERT_EQ (Open (Root (), u"file.txt", kRead, Reader), EFI_SUCCESS);
  ASSERT_EQ (Open (Root (), u"dir", kCreate, Directory, EFI_FILE_DIRECTORY), EFI_SUCCESS);

  char    Byte     = 'x';
  UINTN   Size     = 1;
  UINT64  Position = 0;
  EXPECT_EQ (Reader->Write (Reader.Get (), &Size, &Byte), EFI_ACCESS_DENIED);
  EXPECT_EQ (Reader->Flush (Reader.Get ()), EFI_ACCESS_DENIED);
  EXPECT_EQ (Reader->Read (Reader.Get (), nullptr, &Byte), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Reader->GetPosition (Reader.Get (), nullptr), EFI_INVALID_PARAMETER);

  EXPECT_EQ (Directory->Write (Directory.Get (), &Size, &Byte), EFI_UNSUPPORTED);
  EXPECT_EQ (Directory->GetPosition (Directory.Get (), &Position), EFI_UNSUPPORTED);
  EXPECT_EQ (Directory->SetPosition (Directory.Get (), 1), EFI_UNSUPPORTED);
  EXPECT_EQ (Directory->SetPosition (Directory.Get (), 0), EFI_SUCCESS);
  EXPECT_EQ (Directory->Flush (Directory.Get ()), EFI_SUCCESS);
  EXPECT_EQ (ReadHostFile ("file.txt"), "text");
}

TEST_F (FileDataTest, HandlesThatAreClosedAreRefused) {
  CreateFile (Root (), u"file.txt", "text");
  FileHandle  File;
  ASSERT_EQ (Open (Root (), u"file.txt", kRead, File), EFI_SUCCESS);
  EFI_FILE_PROTOCOL  *Closed = File.Get ();
  ASSERT_EQ (Closed->Close (File.Release ()), EFI_SUCCESS);

  //
  // An image calls a closed handle through the table it still has; the
  // members of a live handle stand in for that table here.
  //
  UINT64  Position;
  EXPECT_EQ (Root ()->GetPosition (Closed, &Position), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Root ()->Close (Closed), EFI_INVALID_PARAMETER);
  EXPECT_EQ (mVolume->OpenFileCount (), 1u);
}

} // namespace
} // namespace Kov::Test
