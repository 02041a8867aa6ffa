/** @file
  A service on the virtual clock with probes: events whose notification
  functions write "name@TPL" to one log, remember the times they ran and
  may do more (signal, close, raise) through an action.
**/

#ifndef KOV_HOST_EVENT_TEST_FIXTURE_H_
#define KOV_HOST_EVENT_TEST_FIXTURE_H_

#include "HostEvents.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host::Test {

inline constexpr UINT64  kMillisecond = 10000;      // in 100 ns units

struct PROBE {
  EventService                      *Service;
  std::vector<std::string>          *Log;
  std::string                       Name;
  std::function<void (EFI_EVENT)>   Action = {};
  UINTN                             Calls = 0;
  std::vector<UINT64>               Times = {};
};

inline VOID EFIAPI
ProbeNotify (
  EFI_EVENT  Event,
  VOID       *Context
  )
{
  PROBE  *Probe = static_cast<PROBE *> (Context);

  Probe->Calls++;
  Probe->Times.push_back (Probe->Service->Clock ().Now ());
  Probe->Log->push_back (Probe->Name + "@" + std::to_string (Probe->Service->CurrentTpl ()));
  if (Probe->Action) {
    Probe->Action (Event);
  }
}

class EventTest : public ::testing::Test {
protected:
  VirtualEventClock         Clock;
  std::vector<std::string>  Reports;
  std::vector<std::string>  Log;
  EventService              Service { Clock, { .Report = [this] (std::string_view Line) { Reports.emplace_back (Line); } } };

  /// A new probe; its address stays valid for the test.
  PROBE &
  Probe (
    std::string                      Name,
    std::function<void (EFI_EVENT)>  Action = {}
    )
  {
    return mProbes.emplace_back (PROBE { &Service, &Log, std::move (Name), std::move (Action) });
  }

  /// An event with a probe as notification (NotifyTpl is ignored for
  /// types without one); fails the test when creation fails.
  EFI_EVENT
  MakeEvent (
    UINT32                           Type,
    EFI_TPL                          NotifyTpl,
    std::string                      Name,
    std::function<void (EFI_EVENT)>  Action = {},
    const EFI_GUID                   *Group = nullptr
    )
  {
    EFI_EVENT  Event = nullptr;
    PROBE      &New  = Probe (std::move (Name), std::move (Action));

    EXPECT_EQ (Service.CreateEventEx (Type, NotifyTpl, ProbeNotify, &New, Group, &Event), EFI_SUCCESS);
    mProbeOf.emplace_back (Event, &New);
    return Event;
  }

  /// The probe of an event made by MakeEvent.
  PROBE &
  ProbeOf (
    EFI_EVENT  Event
    )
  {
    for (auto &[Known, Probe] : mProbeOf) {
      if (Known == Event) {
        return *Probe;
      }
    }

    ADD_FAILURE () << "no probe for the event";
    return mProbes.front ();
  }

  std::string
  Joined () const
  {
    std::string  Text;

    for (const std::string &Entry : Log) {
      Text += Text.empty () ? Entry : " " + Entry;
    }

    return Text;
  }

  bool
  Reported (
    std::string_view  Part
    ) const
  {
    for (const std::string &Line : Reports) {
      if (Line.find (Part) != std::string::npos) {
        return true;
      }
    }

    return false;
  }

private:
  std::deque<PROBE>                            mProbes;
  std::vector<std::pair<EFI_EVENT, PROBE *>>   mProbeOf;
};

} // namespace Kov::Host::Test

#endif // KOV_HOST_EVENT_TEST_FIXTURE_H_
