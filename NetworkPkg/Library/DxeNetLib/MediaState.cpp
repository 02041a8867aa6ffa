/** @file
  Whether a network interface has media: from its adapter information, or
  by probing its simple network protocol.
**/

#include <Library/MemoryAllocationLib.h>
#include <Library/NetLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include <Protocol/AdapterInformation.h>

namespace {

//
// Initialises a started interface so that the driver reads the link, takes
// the media state and shuts the interface down again.
//
EFI_STATUS
ReadMediaThroughInitialize (
  IN  EFI_SIMPLE_NETWORK_PROTOCOL  *Snp,
  OUT BOOLEAN                      *MediaPresent
  )
{
  EFI_STATUS  Status;

  Status = Snp->Initialize (Snp, 0, 0);
  if (EFI_ERROR (Status)) {
    return EFI_DEVICE_ERROR;
  }

  *MediaPresent = Snp->Mode->MediaPresent;
  return Snp->Shutdown (Snp);
}

//
// An initialised interface is restarted; initialisation resets its receive
// filters, so they are saved first and set again afterwards.
//
EFI_STATUS
ProbeInitialized (
  IN  EFI_SIMPLE_NETWORK_PROTOCOL  *Snp,
  OUT BOOLEAN                      *MediaPresent
  )
{
  EFI_STATUS               Status;
  EFI_SIMPLE_NETWORK_MODE  *Mode;
  UINT32                   EnableFilters;
  UINT32                   DisableFilters;
  UINT32                   MCastFilterCount;
  EFI_MAC_ADDRESS          *MCastFilter;

  Mode             = Snp->Mode;
  EnableFilters    = Mode->ReceiveFilterSetting;
  DisableFilters   = Mode->ReceiveFilterSetting ^ Mode->ReceiveFilterMask;
  MCastFilterCount = Mode->MCastFilterCount;
  MCastFilter      = NULL;

  //
  // The count comes from the driver; one beyond the mode's array would make
  // the copy read past the mode.
  //
  if (MCastFilterCount > MAX_MCAST_FILTER_CNT) {
    return EFI_DEVICE_ERROR;
  }

  if (MCastFilterCount != 0) {
    MCastFilter = static_cast<EFI_MAC_ADDRESS *>(
                    PoolAllocCopy (MCastFilterCount * sizeof (EFI_MAC_ADDRESS), Mode->MCastFilter)
                    );
    if (MCastFilter == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }
  }

  Status = Snp->Shutdown (Snp);
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Status = Snp->Stop (Snp);
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Status = Snp->Start (Snp);
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  Status = Snp->Initialize (Snp, 0, 0);
  if (EFI_ERROR (Status)) {
    goto Done;
  }

  *MediaPresent = Mode->MediaPresent;
  Status        = Snp->ReceiveFilters (
                         Snp,
                         EnableFilters,
                         DisableFilters,
                         (BOOLEAN)(MCastFilterCount == 0),
                         MCastFilterCount,
                         MCastFilter
                         );

Done:
  if (MCastFilter != NULL) {
    PoolFree (MCastFilter);
  }

  return Status;
}

//
// A stopped interface is started for the probe and stopped again, also
// when its initialisation fails.
//
EFI_STATUS
ProbeStopped (
  IN  EFI_SIMPLE_NETWORK_PROTOCOL  *Snp,
  OUT BOOLEAN                      *MediaPresent
  )
{
  EFI_STATUS  Status;

  Status = Snp->Start (Snp);
  if (EFI_ERROR (Status)) {
    Snp->Stop (Snp);
    return Status;
  }

  Status = ReadMediaThroughInitialize (Snp, MediaPresent);
  if (EFI_ERROR (Status)) {
    if (Snp->Mode->State == EfiSimpleNetworkStarted) {
      Snp->Stop (Snp);
    }

    return Status;
  }

  return Snp->Stop (Snp);
}

//
// The media state from the adapter-information protocol on the interface's
// handle.  EFI_UNSUPPORTED when that gives no answer (no such protocol, the
// type unknown to it, or a block too short to hold the state), so that the
// caller probes instead; any other error is the adapter's.
//
EFI_STATUS
QueryAdapterMediaState (
  IN  EFI_HANDLE  SnpHandle,
  OUT EFI_STATUS  *MediaState
  )
{
  EFI_STATUS                        Status;
  EFI_ADAPTER_INFORMATION_PROTOCOL  *Aip;
  VOID                              *Interface;
  VOID                              *InformationBlock;
  UINTN                             InformationBlockSize;

  Status = gBS->HandleProtocol (SnpHandle, &gEfiAdapterInformationProtocolGuid, &Interface);
  if (EFI_ERROR (Status)) {
    return EFI_UNSUPPORTED;
  }

  Aip                  = static_cast<EFI_ADAPTER_INFORMATION_PROTOCOL *>(Interface);
  InformationBlock     = NULL;
  InformationBlockSize = 0;
  Status               = Aip->GetInformation (Aip, &gEfiAdapterInfoMediaStateGuid, &InformationBlock, &InformationBlockSize);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (InformationBlock == NULL) {
    return EFI_UNSUPPORTED;
  }

  Status = EFI_UNSUPPORTED;
  if (InformationBlockSize >= sizeof (EFI_ADAPTER_INFO_MEDIA_STATE)) {
    *MediaState = static_cast<EFI_ADAPTER_INFO_MEDIA_STATE *>(InformationBlock)->MediaState;
    Status      = EFI_SUCCESS;
  }

  PoolFree (InformationBlock);
  return Status;
}

} // namespace

EFI_STATUS
NetProbeMediaBySnp (
  IN     EFI_HANDLE  ControllerHandle,
  IN OUT BOOLEAN     *MediaPresent
  )
{
  EFI_STATUS                   Status;
  EFI_SIMPLE_NETWORK_PROTOCOL  *Snp;
  UINT32                       InterruptStatus;

  if ((MediaPresent == NULL) || (NetLocateSnpForController (ControllerHandle, &Snp) == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  if (!Snp->Mode->MediaPresentSupported) {
    return EFI_UNSUPPORTED;
  }

  Status = Snp->GetStatus (Snp, &InterruptStatus, NULL);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  if (Snp->Mode->MediaPresent) {
    *MediaPresent = TRUE;
    return EFI_SUCCESS;
  }

  //
  // Some drivers only read the link when the interface is initialised, so
  // the interface goes through initialisation once more.
  //
  switch (Snp->Mode->State) {
    case EfiSimpleNetworkInitialized:
      return ProbeInitialized (Snp, MediaPresent);

    case EfiSimpleNetworkStarted:
      return ReadMediaThroughInitialize (Snp, MediaPresent);

    case EfiSimpleNetworkStopped:
      return ProbeStopped (Snp, MediaPresent);

    default:
      return EFI_DEVICE_ERROR;
  }
}

EFI_STATUS
NetQueryMediaState (
  IN  EFI_HANDLE  ControllerHandle,
  IN  UINT64      Timeout,
  OUT EFI_STATUS  *MediaState
  )
{
  EFI_STATUS  Status;
  EFI_HANDLE  SnpHandle;
  BOOLEAN     MediaPresent;

  if (MediaState == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  *MediaState = EFI_SUCCESS;
  SnpHandle   = NetLocateSnpForController (ControllerHandle, NULL);
  if (SnpHandle == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Status = QueryAdapterMediaState (SnpHandle, MediaState);
  if (Status != EFI_UNSUPPORTED) {
    return Status;
  }

  MediaPresent = TRUE;
  Status       = NetProbeMediaBySnp (ControllerHandle, &MediaPresent);
  if (!EFI_ERROR (Status)) {
    *MediaState = MediaPresent ? EFI_SUCCESS : EFI_NO_MEDIA;
  }

  return Status;
}
