/** @file
  The token-based file members of a folder volume: they finish at once,
  put the result in the token and signal its event through the platform's
  hook.
**/

#include "VolumeFixture.h"

namespace Kov::Test {
namespace {

using TokenTest = VolumeTest;

EFI_EVENT
EventNumber (
  UINTN  Number
  )
{
  return reinterpret_cast<EFI_EVENT>(Number);
}

TEST_F (TokenTest, RequestsWithAnEventSignalItAndLeaveTheResultInTheToken) {
  EFI_FILE_IO_TOKEN  Token = {};
  FileHandle         File;

  Token.Event = EventNumber (1);
  ASSERT_EQ (Root ()->OpenEx (Root (), File.Out (), u"new.txt", kCreate, 0, &Token), EFI_SUCCESS);
  EXPECT_EQ (Token.Status, EFI_SUCCESS);
  ASSERT_TRUE (File);

  char  Text[] = "token";
  Token       = {};
  Token.Event = EventNumber (2);
  // Text has six bytes with its terminator; five are written, so the file holds the letters alone.
  Token.BufferSize = 5;
  Token.Buffer     = Text;
  ASSERT_EQ (File->WriteEx (File.Get (), &Token), EFI_SUCCESS);
  EXPECT_EQ (Token.Status, EFI_SUCCESS);
  EXPECT_EQ (Token.BufferSize, 5u);

  Token       = {};
  Token.Event = EventNumber (3);
  ASSERT_EQ (File->FlushEx (File.Get (), &Token), EFI_SUCCESS);
  EXPECT_EQ (Token.Status, EFI_SUCCESS);

  char  Back[8] = {};
  // The write left the position at 5, the end of the file, where a read would return nothing.
  ASSERT_EQ (File->SetPosition (File.Get (), 0), EFI_SUCCESS);
  Token            = {};
  Token.Event      = EventNumber (4);
  Token.BufferSize = sizeof (Back);
  Token.Buffer     = Back;
  ASSERT_EQ (File->ReadEx (File.Get (), &Token), EFI_SUCCESS);
  // BufferSize goes in as 8 and comes back as the 5 bytes read.
  EXPECT_EQ (std::string (Back, Token.BufferSize), "token");

  //
  // A failure is the token's status; the request itself was taken.
  //
  FileHandle  Missing;
  Token       = {};
  Token.Event = EventNumber (5);
  EXPECT_EQ (Root ()->OpenEx (Root (), Missing.Out (), u"missing", kRead, 0, &Token), EFI_SUCCESS);
  EXPECT_EQ (Token.Status, EFI_NOT_FOUND);

  // Each request signals once, in the order of the calls, and the failed open signals like the
  // others.
  EXPECT_EQ (mSignalled, (std::vector<EFI_EVENT> { EventNumber (1), EventNumber (2), EventNumber (3), EventNumber (4),
                                                   EventNumber (5) }));
}

TEST_F (TokenTest, RequestsWithoutAnEventAreBlocking) {
  EFI_FILE_IO_TOKEN  Token = {};
  FileHandle         File;
  EXPECT_EQ (Root ()->OpenEx (Root (), File.Out (), u"missing", kRead, 0, &Token), EFI_NOT_FOUND);
  EXPECT_EQ (Token.Status, EFI_NOT_FOUND);

  //
  // A directory read through a token has the same size probe.
  //
  CreateFile (Root (), u"entry.txt", "");
  Token = {};
  // The zeroed token offers no buffer, so the call reports the size needed: the fixed part plus 20
  // bytes for the nine characters of "entry.txt" and the terminator.
  EXPECT_EQ (Root ()->ReadEx (Root (), &Token), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Token.BufferSize, SIZE_OF_EFI_FILE_INFO + sizeof (u"entry.txt"));

  EXPECT_EQ (Root ()->ReadEx (Root (), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE (mSignalled.empty ());
}

// The volume is opened directly because the fixture's OpenVolume always installs a hook.
TEST_F (TokenTest, RequestsWithAnEventNeedTheHook) {
  std::string                     Error;
  Kov::Host::FolderVolumeOptions  Options;
  Options.Folder = mFolder.string ();
  std::unique_ptr<Kov::Host::FolderVolume>  Silent = Kov::Host::FolderVolume::Open (std::move (Options), Error);
  ASSERT_NE (Silent, nullptr) << Error;

  // Declared after Silent, so it is destroyed first and its handle closes while the volume still
  // exists.
  FileHandle  SilentRoot;
  ASSERT_EQ (Silent->FileSystem ()->OpenVolume (Silent->FileSystem (), SilentRoot.Out ()), EFI_SUCCESS);

  EFI_FILE_IO_TOKEN  Token = {};
  FileHandle         File;
  Token.Event  = EventNumber (1);
  // A status preset to a value the call would not produce shows that a refused request leaves the
  // token alone.
  Token.Status = EFI_NOT_READY;
  EXPECT_EQ (SilentRoot->OpenEx (SilentRoot.Get (), File.Out (), u"new.txt", kCreate, 0, &Token), EFI_UNSUPPORTED);
  EXPECT_EQ (Token.Status, EFI_NOT_READY);
  EXPECT_FALSE (std::filesystem::exists (HostPath ("new.txt"))) << "nothing was done";
}

} // namespace
} // namespace Kov::Test
