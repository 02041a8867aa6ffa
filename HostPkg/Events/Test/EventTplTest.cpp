/** @file
  Task priority levels: when pending notifications run, in which order and
  at which level, and what a wrong RaiseTPL or RestoreTPL does.
**/

#include "EventTestFixture.h"

#include <map>
#include <sstream>

namespace Kov::Host::Test {
namespace {

struct TPL_ORDER_CASE {
  const char    *Script;     // Rn raise to n, X restore the last raise, Sx signal x, | mark
  const char    *Expected;   // the log, with the marks
};

//
// Events a and b notify at TPL_CALLBACK, c and d at TPL_NOTIFY, h at 30
// (the highest level a notification may have).
//
constexpr TPL_ORDER_CASE  kTplOrderCases[] = {
  { "Sa",                         "a@8"                 },   // runs at once at TPL_APPLICATION
  { "R16 Sa Sc Sb Sd | X",        "| c@16 d@16 a@8 b@8" },   // highest level first, FIFO within one
  { "R16 Sb Sa | X",              "| b@8 a@8"           },   // signal order, not creation order
  { "R8 Sc Sa | X",               "c@16 | a@8"          },   // above the current level: at once
  { "R8 Sa | X Sa",               "| a@8 a@8"           },   // signalled again after it ran
  { "R16 Sa Sa Sa | X",           "| a@8"               },   // signals of a pending event merge
  { "R16 R31 Sa Sc X | X",        "| c@16 a@8"          },   // back to 16: nothing above 16 yet
  { "R8 R16 Sa Sc X | X",         "c@16 | a@8"          },   // back to 8: only c is above it
  { "R31 Sa Sh Sc | X",           "| h@30 c@16 a@8"     },
  { "R31 Sd Sb Sh Sa Sc | X",     "| h@30 d@16 c@16 b@8 a@8" },
};

class TplOrderTest : public EventTest, public ::testing::WithParamInterface<TPL_ORDER_CASE> {};

TEST_P (TplOrderTest, NotificationsRunWhenTheLevelDrops) {
  std::map<char, EFI_EVENT>  Events = {
    { 'a', MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "a") },
    { 'b', MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "b") },
    { 'c', MakeEvent (EVT_NOTIFY_SIGNAL, TPL_NOTIFY, "c") },
    { 'd', MakeEvent (EVT_NOTIFY_SIGNAL, TPL_NOTIFY, "d") },
    { 'h', MakeEvent (EVT_NOTIFY_SIGNAL, TPL_HIGH_LEVEL - 1, "h") },
  };
  std::vector<EFI_TPL>  Raised;
  std::istringstream    Script (GetParam ().Script);
  std::string           Step;

  while (Script >> Step) {
    switch (Step[0]) {
      case 'R':
        Raised.push_back (Service.RaiseTpl (std::stoul (Step.substr (1))));
        break;
      case 'X':
        ASSERT_FALSE (Raised.empty ());
        Service.RestoreTpl (Raised.back ());
        Raised.pop_back ();
        break;
      case 'S':
        ASSERT_EQ (Service.SignalEvent (Events.at (Step[1])), EFI_SUCCESS);
        break;
      default:
        Log.push_back (Step);
        break;
    }
  }

  EXPECT_EQ (Joined (), GetParam ().Expected) << GetParam ().Script;
  EXPECT_EQ (Service.CurrentTpl (), static_cast<EFI_TPL> (TPL_APPLICATION));
  EXPECT_TRUE (Reports.empty ());
}

INSTANTIATE_TEST_SUITE_P (Sequences, TplOrderTest, ::testing::ValuesIn (kTplOrderCases));

TEST_F (EventTest, NotificationSignallingOthersRunsHigherOnesInsideAndEqualOnesAfter) {
  EFI_EVENT  Higher = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_NOTIFY, "higher");
  EFI_EVENT  Equal  = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "equal");
  EFI_EVENT  First  = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "first", [&] (EFI_EVENT) {
                        Service.SignalEvent (Equal);
                        Service.SignalEvent (Higher);
                        Log.push_back ("first-end");
                      });

  ASSERT_EQ (Service.SignalEvent (First), EFI_SUCCESS);
  EXPECT_EQ (Joined (), "first@8 higher@16 first-end equal@8");
}

TEST_F (EventTest, NotificationThatRaisesAndRestoresRunsPendingHigherOnesAtItsRestore) {
  EFI_EVENT  Higher = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_NOTIFY, "higher");
  EFI_EVENT  First  = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "first", [&] (EFI_EVENT) {
                        EFI_TPL  Old = Service.RaiseTpl (TPL_HIGH_LEVEL);

                        Service.SignalEvent (Higher);
                        Log.push_back ("masked");
                        Service.RestoreTpl (Old);
                        Log.push_back ("first-end");
                      });

  ASSERT_EQ (Service.SignalEvent (First), EFI_SUCCESS);
  EXPECT_EQ (Joined (), "first@8 masked higher@16 first-end");
  EXPECT_TRUE (Reports.empty ());
}

TEST_F (EventTest, RaiseTplAnswersTheLevelBefore) {
  EXPECT_EQ (Service.RaiseTpl (TPL_CALLBACK), static_cast<EFI_TPL> (TPL_APPLICATION));
  EXPECT_EQ (Service.RaiseTpl (TPL_CALLBACK), static_cast<EFI_TPL> (TPL_CALLBACK));
  EXPECT_EQ (Service.RaiseTpl (TPL_HIGH_LEVEL), static_cast<EFI_TPL> (TPL_CALLBACK));
  EXPECT_EQ (Service.CurrentTpl (), static_cast<EFI_TPL> (TPL_HIGH_LEVEL));
  Service.RestoreTpl (TPL_APPLICATION);
  EXPECT_EQ (Service.CurrentTpl (), static_cast<EFI_TPL> (TPL_APPLICATION));
}

struct WRONG_TPL_CASE {
  const char    *Name;
  EFI_TPL       Start;
  bool          Raise;          // RaiseTPL, else RestoreTPL
  EFI_TPL       Value;
  const char    *Report;
};

constexpr WRONG_TPL_CASE  kWrongTplCases[] = {
  { "RaiseBelow",         TPL_CALLBACK,    true,  TPL_APPLICATION, "RaiseTPL to 4 below the current TPL 8"       },
  { "RaiseAboveHigh",     TPL_APPLICATION, true,  32,              "RaiseTPL to 32 above TPL_HIGH_LEVEL"         },
  { "RestoreAbove",       TPL_CALLBACK,    false, TPL_NOTIFY,      "RestoreTPL to 16 above the current TPL 8"    },
  { "RestoreBelowAppl",   TPL_APPLICATION, false, 2,               "RestoreTPL to 2 below TPL_APPLICATION"       },
};

class WrongTplTest : public EventTest, public ::testing::WithParamInterface<WRONG_TPL_CASE> {};

TEST_P (WrongTplTest, IsReportedAndChangesNothing) {
  const WRONG_TPL_CASE  &Case = GetParam ();
  EFI_EVENT             Pending;

  Service.RaiseTpl (Case.Start);

  //
  // A notification pending at the start level must stay pending: the wrong
  // call neither drops the level nor dispatches.
  //
  Pending = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "pending");
  Service.SignalEvent (Pending);
  Log.clear ();

  if (Case.Raise) {
    EXPECT_EQ (Service.RaiseTpl (Case.Value), Case.Start);
  } else {
    Service.RestoreTpl (Case.Value);
  }

  EXPECT_EQ (Service.CurrentTpl (), Case.Start);
  EXPECT_TRUE (Reported (Case.Report)) << (Reports.empty () ? "no report" : Reports.front ());
  if (Case.Start >= TPL_CALLBACK) {
    EXPECT_TRUE (Log.empty ());
  }
}

INSTANTIATE_TEST_SUITE_P (Calls, WrongTplTest, ::testing::ValuesIn (kWrongTplCases),
                          [] (const auto &Info) { return std::string (Info.param.Name); });

TEST_F (EventTest, NotificationReturningAtAnotherLevelIsReportedAndPutBack) {
  EFI_EVENT  Careless = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "careless", [&] (EFI_EVENT) {
                          Service.RaiseTpl (TPL_NOTIFY);
                        });

  ASSERT_EQ (Service.SignalEvent (Careless), EFI_SUCCESS);
  EXPECT_EQ (Service.CurrentTpl (), static_cast<EFI_TPL> (TPL_APPLICATION));
  EXPECT_TRUE (Reported ("returned at TPL 16 instead of 8"));
}

} // namespace
} // namespace Kov::Host::Test
