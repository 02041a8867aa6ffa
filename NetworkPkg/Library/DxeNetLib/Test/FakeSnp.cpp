/** @file
  The fake simple network and adapter-information protocols.
**/

#include "FakeSnp.h"

#include <Library/BaseMemoryLib.h>

#include <FakeUefi.h>

#include <cstring>

namespace Kov::Test {

namespace {

// Fills two protocol tables with captureless lambdas that turn each call back into work on a fake
// object. A simple network call finds its object through Of, lets Failing answer with an error the
// test asked for, and only then touches Mode, which the test reads and writes directly. Adapter
// information has no owner pointer and goes through this variable instead, so the instance
// constructed last answers for every table and must outlive the calls.
FakeAdapterInformation  *mCurrentAip;

} // namespace

FakeSnp::FakeSnp ()
{
  Mode                       = {};
  Mode.State                 = EfiSimpleNetworkStopped;
  Mode.HwAddressSize         = 6;
  Mode.MaxPacketSize         = 1500;
  Mode.ReceiveFilterMask     = 0x1F;
  // The limit equals the length of the mode's filter array, which keeps the copy in ReceiveFilters
  // inside it as long as a test leaves the limit alone.
  Mode.MaxMCastFilterCount   = MAX_MCAST_FILTER_CNT;
  Mode.MediaPresentSupported = TRUE;

  mWrapper                  = {};
  mWrapper.Owner            = this;
  mWrapper.Protocol.Revision = EFI_SIMPLE_NETWORK_PROTOCOL_REVISION;
  // The table points into this very object, so a copied fake would still report the mode of its
  // source; copying is deleted for that reason.
  mWrapper.Protocol.Mode    = &Mode;

  mWrapper.Protocol.Start = [] (EFI_SIMPLE_NETWORK_PROTOCOL *This) EFIAPI -> EFI_STATUS {
    return Of (This).Move ("Start", EfiSimpleNetworkStopped, EfiSimpleNetworkStarted);
  };
  mWrapper.Protocol.Stop = [] (EFI_SIMPLE_NETWORK_PROTOCOL *This) EFIAPI -> EFI_STATUS {
    return Of (This).Move ("Stop", EfiSimpleNetworkStarted, EfiSimpleNetworkStopped);
  };
  mWrapper.Protocol.Initialize = [] (EFI_SIMPLE_NETWORK_PROTOCOL *This, UINTN, UINTN) EFIAPI -> EFI_STATUS {
    FakeSnp     &Fake  = Of (This);
    EFI_STATUS  Status = Fake.Move ("Initialize", EfiSimpleNetworkStarted, EfiSimpleNetworkInitialized);
    if (!EFI_ERROR (Status)) {
      // The link is sampled here and nowhere else. A test that sets LinkUp later sees no change in
      // MediaPresent until the next successful Initialize.
      Fake.Mode.MediaPresent         = Fake.LinkUp;
      Fake.Mode.ReceiveFilterSetting = EFI_SIMPLE_NETWORK_RECEIVE_BROADCAST;
      Fake.Mode.MCastFilterCount     = 0;
      std::memset (Fake.Mode.MCastFilter, 0, sizeof (Fake.Mode.MCastFilter));
    }

    return Status;
  };
  mWrapper.Protocol.Shutdown = [] (EFI_SIMPLE_NETWORK_PROTOCOL *This) EFIAPI -> EFI_STATUS {
    return Of (This).Move ("Shutdown", EfiSimpleNetworkInitialized, EfiSimpleNetworkStarted);
  };
  mWrapper.Protocol.GetStatus = [] (EFI_SIMPLE_NETWORK_PROTOCOL *This, UINT32 *InterruptStatus, VOID **TxBuf) EFIAPI -> EFI_STATUS {
    EFI_STATUS  Status = EFI_SUCCESS;
    if (Of (This).Failing ("GetStatus", &Status)) {
      return Status;
    }

    if (InterruptStatus != nullptr) {
      *InterruptStatus = 0;
    }

    if (TxBuf != nullptr) {
      *TxBuf = nullptr;
    }

    return EFI_SUCCESS;
  };
  mWrapper.Protocol.ReceiveFilters = [] (EFI_SIMPLE_NETWORK_PROTOCOL *This, UINT32 Enable, UINT32 Disable,
                                         BOOLEAN ResetMCastFilter, UINTN MCastFilterCnt,
                                         EFI_MAC_ADDRESS *MCastFilter) EFIAPI -> EFI_STATUS {
    FakeSnp     &Fake  = Of (This);
    EFI_STATUS  Status = EFI_SUCCESS;
    if (Fake.Failing ("ReceiveFilters", &Status)) {
      return Status;
    }

    if (Fake.Mode.State != EfiSimpleNetworkInitialized) {
      return EFI_DEVICE_ERROR;
    }

    // A list is required unless the call resets it, so a caller with no groups has to pass
    // ResetMCastFilter. The upper limit on the count holds even for a reset.
    if (((Enable | Disable) & ~Fake.Mode.ReceiveFilterMask) != 0 ||
        (!ResetMCastFilter && (MCastFilterCnt == 0 || MCastFilter == nullptr)) ||
        MCastFilterCnt > Fake.Mode.MaxMCastFilterCount)
    {
      return EFI_INVALID_PARAMETER;
    }

    // Disable wins over Enable for a bit in both. From broadcast (0x04), Enable 0x01 with Disable
    // 0x1E gives 0x05 & ~0x1E = 0x01.
    Fake.Mode.ReceiveFilterSetting = (Fake.Mode.ReceiveFilterSetting | Enable) & ~Disable;
    if (ResetMCastFilter) {
      Fake.Mode.MCastFilterCount = 0;
    } else {
      Fake.Mode.MCastFilterCount = static_cast<UINT32>(MCastFilterCnt);
      std::memcpy (Fake.Mode.MCastFilter, MCastFilter, MCastFilterCnt * sizeof (EFI_MAC_ADDRESS));
    }

    return EFI_SUCCESS;
  };
}

FakeSnp &
FakeSnp::Of (
  EFI_SIMPLE_NETWORK_PROTOCOL  *This
  )
{
  // The cast holds only while Protocol is the first member of Wrapper, which gives both the same
  // address.
  return *reinterpret_cast<Wrapper *>(This)->Owner;
}

EFI_STATUS
FakeSnp::Move (
  const char  *Member,
  UINT32      From,
  UINT32      To
  )
{
  EFI_STATUS  Status = EFI_SUCCESS;

  // Asked before the state check, so a forced error leaves the state as it was.
  if (Failing (Member, &Status)) {
    return Status;
  }

  if (Mode.State != From) {
    // Initialize on a stopped interface gives EFI_NOT_STARTED; Start on a started one gives
    // EFI_DEVICE_ERROR.
    return (Mode.State == EfiSimpleNetworkStopped) ? EFI_NOT_STARTED : EFI_DEVICE_ERROR;
  }

  Mode.State = To;
  return EFI_SUCCESS;
}

FakeAdapterInformation::FakeAdapterInformation ()
{
  mCurrentAip = this;
  Protocol    = {};

  Protocol.GetInformation = [] (EFI_ADAPTER_INFORMATION_PROTOCOL *, CONST EFI_GUID *Type, VOID **Block,
                                UINTN *BlockSize) EFIAPI -> EFI_STATUS {
    FakeAdapterInformation  &Fake = *mCurrentAip;
    Fake.Calls++;
    if (!CompareGuid (Type, &gEfiAdapterInfoMediaStateGuid)) {
      return EFI_UNSUPPORTED;
    }

    if (EFI_ERROR (Fake.GetStatus)) {
      return Fake.GetStatus;
    }

    //
    // The block is the caller's to free, so it comes from the pool.
    //
    VOID  *Buffer = nullptr;
    // The buffer has the full structure size whatever BlockSize says, so a test can report a short
    // block without shrinking the memory written below.
    FakeUefi::Current ().AllocatePool (EfiBootServicesData, sizeof (EFI_ADAPTER_INFO_MEDIA_STATE), &Buffer);
    static_cast<EFI_ADAPTER_INFO_MEDIA_STATE *>(Buffer)->MediaState = Fake.MediaState;
    *Block     = Buffer;
    *BlockSize = Fake.BlockSize;
    return EFI_SUCCESS;
  };
}

} // namespace Kov::Test
