/** @file
  Block I/O over image files: the medium, the checks of every transfer,
  data at the right offsets, write protection and media changes.
**/

#include <HostStorage.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace Kov::Test {
namespace {

namespace fs = std::filesystem;

// Drives BlockImage through the EFI_BLOCK_IO_PROTOCOL it hands out, over a real file in a
// temporary folder made for each test. MakeImage fills disk.img with a known pattern, OpenImage
// opens it, and transfers then name the MediaId taken from the medium. ImageBytes reads the file
// back without the block device, so that written data is checked independently. Two tests leave
// this course: one resizes the file under an open image and calls ChangeMedia, the other expects
// Open itself to fail.
class BlockImageTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    std::string  Template = (fs::temp_directory_path () / "vorl-image-XXXXXX").string ();
    // mkdtemp replaces the six X in place, so Template names the real folder only after this call.
    ASSERT_NE (mkdtemp (Template.data ()), nullptr);
    mFolder = Template;
  }

  void
  TearDown () override
  {
    std::error_code  Error;
    // This overload reports through Error instead of throwing, so a failed clean-up does not fail
    // the test.
    fs::remove_all (mFolder, Error);
  }

  /// An image of Size bytes, byte i holding i % 251.
  std::string
  MakeImage (
    size_t  Size
    )
  {
    // The name is fixed: a second call within one test replaces the earlier image.
    std::string  Path = (mFolder / "disk.img").string ();
    std::string  Bytes (Size, '\0');
    for (size_t Index = 0; Index < Size; Index++) {
      // 512 is not a multiple of 251, so neighbouring blocks start differently: block 0 with 0,
      // block 1 with 512 % 251 = 10. With a period of 256 all blocks would look the same and a
      // transfer at a wrong block would go unnoticed.
      Bytes[Index] = (char)(Index % 251);
    }

    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream (Path, std::ios::binary) << Bytes;
    return Path;
  }

  // Returns null after reporting the text of Error. EXPECT does not end the test, so callers must
  // assert on the result before they use it. Options is a copy, and moving from it leaves the
  // caller's own options intact.
  std::unique_ptr<Kov::Host::BlockImage>
  OpenImage (
    Kov::Host::BlockImageOptions  Options
    )
  {
    std::string  Error;
    auto         Image = Kov::Host::BlockImage::Open (std::move (Options), Error);
    EXPECT_NE (Image, nullptr) << Error;
    return Image;
  }

  std::string
  ImageBytes ()
  {
    std::ifstream       In (mFolder / "disk.img", std::ios::binary);
    std::ostringstream  Text;
    Text << In.rdbuf ();
    return Text.str ();
  }

  fs::path    mFolder;
};

TEST_F (BlockImageTest, DescribesTheMedium) {
  Kov::Host::BlockImageOptions  Options;
  // 4196 bytes hold eight whole blocks, 0 to 7, and 100 bytes that make no block.
  Options.Path = MakeImage (8 * 512 + 100);
  auto  Image = OpenImage (Options);
  ASSERT_NE (Image, nullptr);

  EFI_BLOCK_IO_PROTOCOL  *BlockIo = Image->BlockIo ();
  EXPECT_EQ (BlockIo->Revision, (UINT64)EFI_BLOCK_IO_PROTOCOL_REVISION3);
  const EFI_BLOCK_IO_MEDIA  &Media = *BlockIo->Media;
  EXPECT_TRUE (Media.MediaPresent);
  EXPECT_FALSE (Media.RemovableMedia);
  EXPECT_FALSE (Media.LogicalPartition);
  EXPECT_FALSE (Media.ReadOnly);
  EXPECT_EQ (Media.BlockSize, 512u);
  EXPECT_EQ (Media.LastBlock, 7u) << "the bytes after the last whole block are not used";
  EXPECT_EQ (Media.LogicalBlocksPerPhysicalBlock, 1u);
  EXPECT_EQ (BlockIo->Reset (BlockIo, TRUE), EFI_SUCCESS);
}

TEST_F (BlockImageTest, ChecksEveryTransfer) {
  Kov::Host::BlockImageOptions  Options;
  Options.Path = MakeImage (8 * 512);
  auto  Image = OpenImage (Options);
  ASSERT_NE (Image, nullptr);
  EFI_BLOCK_IO_PROTOCOL  *BlockIo = Image->BlockIo ();
  UINT32                 MediaId  = BlockIo->Media->MediaId;

  // One transfer and the status that both reading and writing must return for it.
  struct CASE {
    const char    *What;
    UINT32        MediaId;
    EFI_LBA       Lba;
    UINTN         Size;
    bool          NullBuffer;
    EFI_STATUS    Expected;
  };
  // The disk has blocks 0 to 7, so 1024 bytes from block 7 reach one block too far. An empty
  // transfer still needs a valid start: it passes at 7 and fails at 8. Two rows aim at arithmetic
  // that wraps. The highest block number plus one is 0, and ~511 is a whole number of blocks whose
  // byte count, added to the offset 512, is 0 in 64 bits.
  const CASE  Cases[] = {
    { "the first block",              MediaId,     0,            512,         false, EFI_SUCCESS           },
    { "the whole disk",               MediaId,     0,            8 * 512,     false, EFI_SUCCESS           },
    { "the last block",               MediaId,     7,            512,         false, EFI_SUCCESS           },
    { "nothing",                      MediaId,     7,            0,           false, EFI_SUCCESS           },
    { "past the last block",          MediaId,     7,            1024,        false, EFI_INVALID_PARAMETER },
    { "the block after the disk",     MediaId,     8,            512,         false, EFI_INVALID_PARAMETER },
    { "nothing after the disk",       MediaId,     8,            0,           false, EFI_INVALID_PARAMETER },
    { "a block number that wraps",    MediaId,     ~(EFI_LBA)0,  512,         false, EFI_INVALID_PARAMETER },
    { "more blocks than any disk",    MediaId,     1,            ~(UINTN)511, false, EFI_INVALID_PARAMETER },
    { "part of a block",              MediaId,     0,            511,         false, EFI_BAD_BUFFER_SIZE   },
    { "a block and a half",           MediaId,     0,            768,         false, EFI_BAD_BUFFER_SIZE   },
    { "another medium",               MediaId + 1, 0,            512,         false, EFI_MEDIA_CHANGED     },
    { "no buffer",                    MediaId,     0,            512,         true,  EFI_INVALID_PARAMETER },
  };

  // As large as the whole disk, the biggest transfer that is accepted.
  std::vector<UINT8>  Buffer (8 * 512);
  for (const CASE &Case : Cases) {
    VOID  *Data = Case.NullBuffer ? nullptr : Buffer.data ();
    // Reading comes first, so an accepted write puts back the bytes just read and later rows meet
    // an unchanged disk.
    EXPECT_EQ (BlockIo->ReadBlocks (BlockIo, Case.MediaId, Case.Lba, Case.Size, Data), Case.Expected) << "read " << Case.What;
    EXPECT_EQ (BlockIo->WriteBlocks (BlockIo, Case.MediaId, Case.Lba, Case.Size, Data), Case.Expected) << "write " << Case.What;
  }

  // Writing past the end of a host file would extend it, so the size shows that the refused writes
  // did not get that far.
  EXPECT_EQ (fs::file_size (mFolder / "disk.img"), 8u * 512) << "no transfer grew the image";
}

TEST_F (BlockImageTest, TransfersTheBlocksAsked) {
  Kov::Host::BlockImageOptions  Options;
  Options.Path = MakeImage (8 * 512);
  auto  Image = OpenImage (Options);
  ASSERT_NE (Image, nullptr);
  EFI_BLOCK_IO_PROTOCOL  *BlockIo = Image->BlockIo ();
  UINT32                 MediaId  = BlockIo->Media->MediaId;

  std::vector<UINT8>  Read (1024);
  ASSERT_EQ (BlockIo->ReadBlocks (BlockIo, MediaId, 3, Read.size (), Read.data ()), EFI_SUCCESS);
  for (size_t Index = 0; Index < Read.size (); Index++) {
    // Two blocks are read to cross a block boundary. Buffer byte 512 is disk byte 2048, so it must
    // be 2048 % 251 = 40.
    ASSERT_EQ (Read[Index], (3 * 512 + Index) % 251) << Index;
  }

  std::vector<UINT8>  Written (512, 0x5A);
  ASSERT_EQ (BlockIo->WriteBlocks (BlockIo, MediaId, 5, Written.size (), Written.data ()), EFI_SUCCESS);
  // Flushed before the file is read through another stream, so the check does not depend on when
  // written data reaches the file.
  ASSERT_EQ (BlockIo->FlushBlocks (BlockIo), EFI_SUCCESS);
  std::string  Bytes = ImageBytes ();
  EXPECT_EQ (Bytes.substr (5 * 512, 512), std::string (512, 0x5A));
  // The bytes on both sides of block 5 keep the pattern: byte 2559 is 49 and byte 3072 is 60. The
  // casts matter because char may be signed, which would make values above 127 negative.
  EXPECT_EQ ((UINT8)Bytes[5 * 512 - 1], (5 * 512 - 1) % 251) << "the block before is untouched";
  EXPECT_EQ ((UINT8)Bytes[6 * 512], (6 * 512) % 251) << "the block after is untouched";
}

TEST_F (BlockImageTest, ReadOnlyImagesRefuseWrites) {
  Kov::Host::BlockImageOptions  Options;
  Options.Path     = MakeImage (4 * 512);
  Options.ReadOnly = true;
  auto  Image = OpenImage (Options);
  ASSERT_NE (Image, nullptr);
  EFI_BLOCK_IO_PROTOCOL  *BlockIo = Image->BlockIo ();
  UINT32                 MediaId  = BlockIo->Media->MediaId;

  std::vector<UINT8>  Buffer (512, 0xFF);
  EXPECT_TRUE (BlockIo->Media->ReadOnly);
  EXPECT_EQ (BlockIo->WriteBlocks (BlockIo, MediaId, 0, Buffer.size (), Buffer.data ()), EFI_WRITE_PROTECTED);
  EXPECT_EQ (BlockIo->ReadBlocks (BlockIo, MediaId, 0, Buffer.size (), Buffer.data ()), EFI_SUCCESS);
  // Block 0 starts with 0, 1, 2. A 1 here shows both that the read filled the buffer and that the
  // refused write of 0xFF did not reach the image.
  EXPECT_EQ (Buffer[1], 1);
  EXPECT_EQ (BlockIo->FlushBlocks (BlockIo), EFI_SUCCESS);
}

TEST_F (BlockImageTest, AChangedMediumHasANewIdAndItsOwnSize) {
  Kov::Host::BlockImageOptions  Options;
  Options.Path = MakeImage (2 * 512);
  auto  Image = OpenImage (Options);
  ASSERT_NE (Image, nullptr);
  EFI_BLOCK_IO_PROTOCOL  *BlockIo = Image->BlockIo ();
  // Copied, because the medium behind BlockIo->Media gets another id below.
  UINT32                 OldId    = BlockIo->Media->MediaId;

  // Growing from two blocks to six moves the last block from 1 to 5, which ChangeMedia has to find
  // out from the file.
  fs::resize_file (mFolder / "disk.img", 6 * 512);
  Image->ChangeMedia ();

  std::vector<UINT8>  Buffer (512);
  EXPECT_NE (BlockIo->Media->MediaId, OldId);
  EXPECT_EQ (BlockIo->Media->LastBlock, 5u);
  // Block 0 exists on both media, so it is the old id alone that causes the refusal. A caller thus
  // learns of the change before it mixes data of two disks.
  EXPECT_EQ (BlockIo->ReadBlocks (BlockIo, OldId, 0, Buffer.size (), Buffer.data ()), EFI_MEDIA_CHANGED);
  EXPECT_EQ (BlockIo->ReadBlocks (BlockIo, BlockIo->Media->MediaId, 5, Buffer.size (), Buffer.data ()), EFI_SUCCESS);

  // 100 bytes hold no whole block. Open refuses such an image, but an image already open stays
  // usable and reports that no medium is present.
  fs::resize_file (mFolder / "disk.img", 100);
  Image->ChangeMedia ();
  EXPECT_FALSE (BlockIo->Media->MediaPresent);
  // The current id is passed, so the status cannot come from an outdated one.
  EXPECT_EQ (BlockIo->ReadBlocks (BlockIo, BlockIo->Media->MediaId, 0, Buffer.size (), Buffer.data ()), EFI_NO_MEDIA);
}

TEST_F (BlockImageTest, AlignmentAndBlockSizeFollowTheOptions) {
  Kov::Host::BlockImageOptions  Options;
  Options.Path      = MakeImage (4 * 4096);
  Options.BlockSize = 4096;
  Options.IoAlign   = 16;
  auto  Image = OpenImage (Options);
  ASSERT_NE (Image, nullptr);
  EFI_BLOCK_IO_PROTOCOL  *BlockIo = Image->BlockIo ();
  UINT32                 MediaId  = BlockIo->Media->MediaId;
  // 16384 bytes make four blocks of 4096. Counted in blocks of 512, the last would be 31.
  EXPECT_EQ (BlockIo->Media->LastBlock, 3u);
  EXPECT_EQ (BlockIo->Media->IoAlign, 16u);

  // The 16 spare bytes let the read at Buffer + 8 end at 4104 of 4112, so its alignment is the
  // only thing wrong with it.
  alignas (16) static UINT8  Buffer[4096 + 16];
  EXPECT_EQ (BlockIo->ReadBlocks (BlockIo, MediaId, 0, 4096, Buffer), EFI_SUCCESS);
  EXPECT_EQ (BlockIo->ReadBlocks (BlockIo, MediaId, 0, 4096, Buffer + 8), EFI_INVALID_PARAMETER);
  // A whole block at the size used by the other tests, but only an eighth of one here.
  EXPECT_EQ (BlockIo->ReadBlocks (BlockIo, MediaId, 0, 512, Buffer), EFI_BAD_BUFFER_SIZE);
}

TEST_F (BlockImageTest, ImagesThatCannotServeAreRefused) {
  struct CASE {
    const char    *What;
    size_t        ImageSize;
    UINT32        BlockSize;
    UINT32        IoAlign;
    bool          Missing;
  };
  // Each row has one fault: 511 bytes are one short of a block, 1000 and 3 are not powers of two,
  // and 256 is one but below 512. An IoAlign of 0 asks for no alignment.
  const CASE  Cases[] = {
    { "an image smaller than a block", 511,  512,  0, false },
    { "a block size of 1000",          4096, 1000, 0, false },
    { "a block size of 256",           4096, 256,  0, false },
    { "an alignment of 3",             4096, 512,  3, false },
    { "a missing image",               4096, 512,  0, true  },
  };

  for (const CASE &Case : Cases) {
    Kov::Host::BlockImageOptions  Options;
    Options.Path      = Case.Missing ? (mFolder / "none.img").string () : MakeImage (Case.ImageSize);
    Options.BlockSize = Case.BlockSize;
    Options.IoAlign   = Case.IoAlign;
    // Fresh for each row, so a text left by an earlier failure cannot satisfy the check that Open
    // explains itself.
    std::string  Error;
    EXPECT_EQ (Kov::Host::BlockImage::Open (Options, Error), nullptr) << Case.What;
    EXPECT_FALSE (Error.empty ()) << Case.What;
  }
}

} // namespace
} // namespace Kov::Test
