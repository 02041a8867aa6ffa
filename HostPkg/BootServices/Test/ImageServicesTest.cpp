/** @file
  StartImage, Exit and UnloadImage with real images: Exit from deep inside
  an image, nested StartImage, the exits that are refused, and what goes
  with an image when it is unloaded.

  Each image's entry point is a host function (FirmwareFixture), which
  calls the boot services through the table as an image does.
**/

#include "FirmwareFixture.h"

#include <cstring>

namespace Kov::Host::Test {

namespace {

//
// What the entry points of a test do and see; reset for every test.
//
struct SCENARIO {
  std::vector<UINT8>    ChildFile;
  EFI_STATUS            ChildStatus        = EFI_SUCCESS;
  EFI_STATUS            ExitParentStatus   = EFI_SUCCESS;
  EFI_HANDLE            ParentHandle       = nullptr;
  UINTN                 ChildExitDataSize  = 0;
  CHAR16                *ChildExitData     = nullptr;
  EFI_HANDLE            CurrentInChild     = nullptr;
  EFI_HANDLE            CurrentInParent    = nullptr;
  UINTN                 UnloadCalls        = 0;
  EFI_STATUS            UnloadResult       = EFI_SUCCESS;
  bool                  ReachedAfterExit   = false;
};

SCENARIO  mScenario;

constexpr CHAR16  kReason[] = u"cannot go on";

EFI_BOOT_SERVICES *
Bs (
  EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return SystemTable->BootServices;
}

/// Calls itself Depth times, then exits with EFI_ABORTED and a pool copy of
/// kReason as exit data.
UINTN
ExitFromDepth (
  EFI_HANDLE        ImageHandle,
  EFI_SYSTEM_TABLE  *SystemTable,
  UINTN             Depth
  )
{
  volatile UINT8  Frame[64];

  Frame[0] = static_cast<UINT8> (Depth);
  if (Depth > 0) {
    return ExitFromDepth (ImageHandle, SystemTable, Depth - 1) + Frame[0];
  }

  VOID  *Data = nullptr;
  EXPECT_EQ (Bs (SystemTable)->AllocatePool (EfiBootServicesData, sizeof (kReason), &Data), EFI_SUCCESS);
  std::memcpy (Data, kReason, sizeof (kReason));
  Bs (SystemTable)->Exit (ImageHandle, EFI_ABORTED, sizeof (kReason), static_cast<CHAR16 *> (Data));
  mScenario.ReachedAfterExit = true;
  return 0;
}

EFI_STATUS EFIAPI
DeepExitEntry (
  EFI_HANDLE        ImageHandle,
  EFI_SYSTEM_TABLE  *SystemTable
  )
{
  ExitFromDepth (ImageHandle, SystemTable, 8);
  mScenario.ReachedAfterExit = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
ChildEntry (
  EFI_HANDLE        ImageHandle,
  EFI_SYSTEM_TABLE  *SystemTable
  )
{
  mScenario.CurrentInChild = HostFirmware::Current ().CurrentImage ();

  //
  // The parent is started and running, but it is not the image that
  // calls: its Exit is refused and the child goes on.
  //
  mScenario.ExitParentStatus = Bs (SystemTable)->Exit (mScenario.ParentHandle, EFI_ABORTED, 0, nullptr);
  Bs (SystemTable)->Exit (ImageHandle, EFI_NOT_READY, 0, nullptr);
  mScenario.ReachedAfterExit = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
ParentEntry (
  EFI_HANDLE        ImageHandle,
  EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_HANDLE  Child = nullptr;

  mScenario.ParentHandle = ImageHandle;
  EFI_STATUS  Status = Bs (SystemTable)->LoadImage (FALSE, ImageHandle, nullptr, mScenario.ChildFile.data (),
                                                    mScenario.ChildFile.size (), &Child);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  mScenario.ChildStatus = Bs (SystemTable)->StartImage (Child, &mScenario.ChildExitDataSize, &mScenario.ChildExitData);
  mScenario.CurrentInParent = HostFirmware::Current ().CurrentImage ();
  Bs (SystemTable)->Exit (ImageHandle, EFI_WARN_STALE_DATA, 0, nullptr);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
ReturningEntry (
  EFI_HANDLE        ImageHandle,
  EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
CountingUnload (
  EFI_HANDLE  ImageHandle
  )
{
  mScenario.UnloadCalls++;
  return mScenario.UnloadResult;
}

VOID EFIAPI
IgnoreEvent (
  EFI_EVENT  Event,
  VOID       *Context
  )
{
}

/// A driver that stays: it sets its unload function, allocates pool it
/// never frees and arms a timer it never closes.
EFI_STATUS EFIAPI
ResidentDriverEntry (
  EFI_HANDLE        ImageHandle,
  EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage = nullptr;
  EFI_EVENT                  Timer        = nullptr;
  VOID                       *Leak        = nullptr;

  Bs (SystemTable)->HandleProtocol (ImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **> (&LoadedImage));
  LoadedImage->Unload = CountingUnload;
  Bs (SystemTable)->AllocatePool (EfiBootServicesData, 24, &Leak);
  Bs (SystemTable)->CreateEvent (EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, IgnoreEvent, nullptr, &Timer);
  Bs (SystemTable)->SetTimer (Timer, TimerPeriodic, 10000);
  return EFI_SUCCESS;
}

class ImageServicesTest : public FirmwareFixture {
protected:
  void
  SetUp () override
  {
    mScenario = {};
    FirmwareFixture::SetUp ();
  }

  EFI_STATUS
  Start (
    EFI_HANDLE  Image,
    UINTN       *ExitDataSize = nullptr,
    CHAR16      **ExitData    = nullptr
    )
  {
    return Firmware->BootServices ()->StartImage (Image, ExitDataSize, ExitData);
  }

  bool
  WasUnloaded (
    EFI_HANDLE  Image
    ) const
  {
    for (const UNLOADED_IMAGE &Unloaded : Firmware->UnloadedImages ()) {
      if (Unloaded.Handle == Image) {
        return true;
      }
    }

    return false;
  }
};

TEST_F (ImageServicesTest, ExitFromDeepInsideReturnsFromStartImageWithItsData)
{
  EFI_HANDLE  Image        = LoadTrampoline (DeepExitEntry);
  UINTN       ExitDataSize = 0;
  CHAR16      *ExitData    = nullptr;

  EXPECT_EQ (Start (Image, &ExitDataSize, &ExitData), EFI_ABORTED);
  EXPECT_FALSE (mScenario.ReachedAfterExit);
  ASSERT_NE (ExitData, nullptr);
  EXPECT_EQ (ExitDataSize, sizeof (kReason));
  EXPECT_EQ (std::u16string (ExitData), kReason);
  EXPECT_EQ (Firmware->BootServices ()->FreePool (ExitData), EFI_SUCCESS);

  //
  // An application goes when it ends, and the platform is current again.
  //
  EXPECT_TRUE (WasUnloaded (Image));
  EXPECT_FALSE (Firmware->IsImage (Image));
  EXPECT_EQ (Firmware->CurrentImage (), nullptr);
}

TEST_F (ImageServicesTest, ExitDataNobodyAsksForIsFreed)
{
  EFI_HANDLE  Image = LoadTrampoline (DeepExitEntry);

  EXPECT_EQ (Start (Image), EFI_ABORTED);
  EXPECT_TRUE (Firmware->Pool ().BlocksOwnedBy (Image).empty ());
}

TEST_F (ImageServicesTest, NestedStartImageReturnsToTheRightImage)
{
  mScenario.ChildFile = TrampolineImage (ChildEntry, kTestApplication);
  EFI_HANDLE  Parent = LoadTrampoline (ParentEntry);

  EXPECT_EQ (Start (Parent), EFI_WARN_STALE_DATA);
  EXPECT_EQ (mScenario.ChildStatus, EFI_NOT_READY);
  EXPECT_EQ (mScenario.ExitParentStatus, EFI_INVALID_PARAMETER);
  EXPECT_EQ (mScenario.ChildExitData, nullptr);
  EXPECT_EQ (mScenario.ChildExitDataSize, 0U);
  EXPECT_FALSE (mScenario.ReachedAfterExit);
  EXPECT_NE (mScenario.CurrentInChild, nullptr);
  EXPECT_NE (mScenario.CurrentInChild, Parent);
  EXPECT_EQ (mScenario.CurrentInParent, Parent);
  EXPECT_TRUE (WasUnloaded (mScenario.CurrentInChild));
  EXPECT_TRUE (WasUnloaded (Parent));
  EXPECT_EQ (Firmware->CurrentImage (), nullptr);
}

TEST_F (ImageServicesTest, RefusedStartsAndExits)
{
  EFI_HANDLE  Driver = LoadTrampoline (ReturningEntry, kTestDriver);
  EFI_HANDLE  Idle   = LoadTrampoline (ReturningEntry);

  //
  // Outside any image, nobody may exit; a started image may not start
  // again; what is no image is refused.
  //
  EXPECT_EQ (Start (Driver), EFI_SUCCESS);
  EXPECT_EQ (Start (Driver), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Firmware->BootServices ()->Exit (Driver, EFI_SUCCESS, 0, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Start (Firmware->FirmwareImage ()), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Start (reinterpret_cast<EFI_HANDLE> (0x1234)), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Firmware->BootServices ()->UnloadImage (Firmware->FirmwareImage ()), EFI_UNSUPPORTED);

  //
  // Exit of an image that was loaded but never started unloads it.
  //
  EXPECT_EQ (Firmware->BootServices ()->Exit (Idle, EFI_SUCCESS, 0, nullptr), EFI_SUCCESS);
  EXPECT_FALSE (Firmware->IsImage (Idle));
  EXPECT_TRUE (Firmware->IsImage (Driver));
}

TEST_F (ImageServicesTest, UnloadCallsTheImagesUnloadAndClosesWhatItLeft)
{
  EFI_HANDLE  Driver = LoadTrampoline (ResidentDriverEntry, kTestDriver);

  ASSERT_EQ (Start (Driver), EFI_SUCCESS);
  ASSERT_TRUE (Firmware->IsImage (Driver));

  //
  // An unload that fails keeps the image.
  //
  mScenario.UnloadResult = EFI_ACCESS_DENIED;
  EXPECT_EQ (Firmware->BootServices ()->UnloadImage (Driver), EFI_ACCESS_DENIED);
  EXPECT_TRUE (Firmware->IsImage (Driver));

  mScenario.UnloadResult = EFI_SUCCESS;
  EXPECT_EQ (Firmware->BootServices ()->UnloadImage (Driver), EFI_SUCCESS);
  EXPECT_EQ (mScenario.UnloadCalls, 2U);
  EXPECT_FALSE (Firmware->IsImage (Driver));

  ASSERT_EQ (Firmware->UnloadedImages ().size (), 1U);
  EXPECT_EQ (Firmware->UnloadedImages ()[0].EventsLeftOpen, 1U);
  EXPECT_TRUE (Firmware->Events ().OpenEvents ().empty ());
  EXPECT_EQ (Firmware->Pool ().BlocksOwnedBy (Driver).size (), 1U);

  //
  // Its handle is gone with its protocols.
  //
  VOID  *Interface = nullptr;
  EXPECT_NE (Firmware->Handles ().HandleProtocol (Driver, &gEfiLoadedImageProtocolGuid, &Interface), EFI_SUCCESS);
}

TEST_F (ImageServicesTest, ADriverWithoutUnloadStays)
{
  EFI_HANDLE  Driver = LoadTrampoline (ReturningEntry, kTestDriver);

  ASSERT_EQ (Start (Driver), EFI_SUCCESS);
  EXPECT_EQ (Firmware->BootServices ()->UnloadImage (Driver), EFI_UNSUPPORTED);
  EXPECT_TRUE (Firmware->IsImage (Driver));
}

} // namespace

} // namespace Kov::Host::Test
