/** @file
  The platform's view of the open events, and the report lines.
**/

#include "EventRecord.h"

#include <algorithm>
#include <cstdio>

namespace Kov::Host {

// Reads the event map for the platform: snapshots, counts per image, and closing what an image
// leaves behind. The map is keyed by event number, so each walk goes from the oldest event to the
// newest. Report lines leave through Tell, with NameOf supplying the image's text; both have a
// fallback for an empty hook.
std::vector<OPEN_EVENT>
EventService::OpenEvents () const
{
  std::vector<OPEN_EVENT>  Open;

  for (const auto &[Number, Record] : mEvents) {
    Open.push_back ({ EventValue (Number), Record->Owner, Record->Type, Record->NotifyTpl, Record->Armed });
  }

  return Open;
}

size_t
EventService::ReportOpenEvents () const
{
  std::vector<std::pair<EFI_HANDLE, size_t>>  PerImage;
  size_t                                      Total = 0;

  for (const auto &[Number, Record] : mEvents) {
    if (Record->Owner == nullptr) {
      continue;
    }

    // Images stay in the order of their oldest open event: owners A, B, A give A with 2, then B
    // with 1, and a total of 3.
    auto  Entry = std::find_if (PerImage.begin (), PerImage.end (),
                                [&] (const auto &Pair) { return Pair.first == Record->Owner; });
    if (Entry == PerImage.end ()) {
      PerImage.emplace_back (Record->Owner, 1);
    } else {
      Entry->second++;
    }

    Total++;
  }

  for (const auto &[Image, Count] : PerImage) {
    Tell ("events still open: " + std::to_string (Count) + " (image " + NameOf (Image) + ")");
  }

  return Total;
}

size_t
EventService::CloseEventsOwnedBy (
  EFI_HANDLE  Image
  )
{
  // CloseEvent erases from mEvents, which would invalidate the iterator of a walk in progress, so
  // the numbers are gathered first.
  std::vector<UINT64>  Numbers;

  for (const auto &[Number, Record] : mEvents) {
    if (Record->Owner == Image) {
      Numbers.push_back (Number);
    }
  }

  for (UINT64 Number : Numbers) {
    CloseEvent (EventValue (Number));
  }

  return Numbers.size ();
}

void
EventService::Tell (
  const std::string  &Line
  ) const
{
  if (mHooks.Report) {
    mHooks.Report (Line);
  } else {
    std::fprintf (stderr, "%s\n", Line.c_str ());
  }
}

std::string
EventService::NameOf (
  EFI_HANDLE  Image
  ) const
{
  if (Image == nullptr) {
    return "none";
  }

  if (mHooks.ImageName) {
    return mHooks.ImageName (Image);
  }

  char  Text[32];

  std::snprintf (Text, sizeof (Text), "%p", Image);
  return Text;
}

std::string
EventService::Caller () const
{
  return NameOf (mHooks.CurrentImage ? mHooks.CurrentImage () : nullptr);
}

} // namespace Kov::Host
