/** @file
  The end-of-run report: what the images that ended left behind.

  Only images that are gone are counted: a driver that stays keeps its
  memory, protocols and timers for good reason, while an application (or
  an unloaded driver) should have given back everything it took.
**/

#include "RunnerPlatform.h"

namespace Kov::Host {

namespace {

/// Lists at most this many blocks of one image, so that a leak in a loop
/// does not drown the report.
constexpr size_t  kMaxListedBlocks = 8;

} // namespace

VOID
RunnerPlatform::ReportConsoles (
  RUN_REPORT  &Report
  )
{
  //
  // An image that replaced a console of the system table must have put
  // the platform's back, with the table's CRC made valid again.
  //
  EFI_SYSTEM_TABLE  *Table = mFirmware->SystemTable ();
  const struct {
    const char    *Name;
    bool          Restored;
  } kConsoleFields[] = {
    { "ConIn", (Table->ConsoleInHandle == mConsoles.ConsoleInHandle) && (Table->ConIn == mConsoles.ConIn) },
    { "ConOut", (Table->ConsoleOutHandle == mConsoles.ConsoleOutHandle) && (Table->ConOut == mConsoles.ConOut) },
    { "StdErr", (Table->StandardErrorHandle == mConsoles.StandardErrorHandle) && (Table->StdErr == mConsoles.StdErr) },
  };

  for (const auto &Field : kConsoleFields) {
    if (!Field.Restored) {
      Report.Lines.push_back (std::string ("the system table's ") + Field.Name + " is not the platform's console");
      Report.Leftovers++;
    }
  }

  EFI_SYSTEM_TABLE  Copy = *Table;
  Copy.Hdr.CRC32 = 0;
  if (Crc32 (&Copy, sizeof (Copy)) != Table->Hdr.CRC32) {
    Report.Lines.push_back ("the system table's CRC is wrong");
    Report.Leftovers++;
  }
}

RUN_REPORT
RunnerPlatform::CollectReport ()
{
  RUN_REPORT  Report;

  for (const UNLOADED_IMAGE &Image : mFirmware->UnloadedImages ()) {
    std::vector<POOL_BLOCK>  Blocks = mFirmware->Pool ().BlocksOwnedBy (Image.Handle);
    if (!Blocks.empty ()) {
      UINT64  Bytes = 0;
      for (const POOL_BLOCK &Block : Blocks) {
        Bytes += Block.Size;
      }

      Report.Lines.push_back (Image.Name + " left " + std::to_string (Blocks.size ()) + " pool buffer(s) allocated, " +
                              std::to_string (Bytes) + " bytes");
      for (size_t Index = 0; Index < Blocks.size () && Index < kMaxListedBlocks; Index++) {
        Report.Lines.push_back ("  " + std::to_string (Blocks[Index].Size) + " bytes at " +
                                HexText (Blocks[Index].Address) + ", memory type " + std::to_string (Blocks[Index].Type));
      }

      Report.Leftovers += Blocks.size ();
    }

    UINT64  Allocations = 0;
    UINT64  Pages       = 0;
    for (const PAGE_ALLOCATION &Allocation : mFirmware->Pages ().AllocationsOwnedBy (Image.Handle)) {
      if (Allocation.Use == PAGE_USE::Pages) {
        Allocations++;
        Pages += Allocation.Pages;
      }
    }

    if (Allocations != 0) {
      Report.Lines.push_back (Image.Name + " left " + std::to_string (Allocations) + " page allocation(s), " +
                              std::to_string (Pages) + " pages");
      Report.Leftovers += Allocations;
    }

    for (const InstalledProtocol &Protocol : mFirmware->Handles ().ProtocolsInstalledBy (Image.Handle)) {
      Report.Lines.push_back (Image.Name + " left protocol " + GuidText (Protocol.Protocol) + " installed on handle " +
                              HexText (reinterpret_cast<UINTN> (Protocol.Handle)));
      Report.Leftovers++;
    }

    if (Image.EventsLeftOpen != 0) {
      Report.Lines.push_back (Image.Name + " left " + std::to_string (Image.EventsLeftOpen) +
                              " event(s) open; they were closed when it was unloaded");
      Report.Leftovers += Image.EventsLeftOpen;
    }
  }

  for (const HII_PACKAGE_LIST_ENTRY &List : mHii->PackageLists ()) {
    if ((List.DriverHandle == nullptr) || !mFirmware->IsImage (List.DriverHandle)) {
      Report.Lines.push_back ("HII package list " + GuidText (List.Guid) + " of " +
                              mFirmware->ImageName (List.DriverHandle) + " is still registered");
      Report.Leftovers++;
    }
  }

  //
  // A run that ends inside an image leaves the consoles as that image had
  // them.
  //
  if (mFirmware->CurrentImage () == nullptr) {
    ReportConsoles (Report);
  }

  for (const std::string &Notify : mConsole->LeftoverKeyNotifies ()) {
    Report.Lines.push_back (Notify);
    Report.Leftovers++;
  }

  for (const POOL_BLOCK &Block : mFirmware->Pool ().Overruns ()) {
    Report.Lines.push_back (mFirmware->ImageName (const_cast<VOID *> (Block.Owner)) +
                            " wrote past the end of its pool buffer of " + std::to_string (Block.Size) + " bytes at " +
                            HexText (Block.Address));
    Report.Leftovers++;
  }

  return Report;
}

} // namespace Kov::Host
