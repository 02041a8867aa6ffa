/** @file
  The runtime services table as an image finds it: its header, the
  services the platform does not offer, and ResetSystem.
**/

#include "RuntimeFixture.h"

namespace Kov::Host::Test {
namespace {

using RuntimeTableTest = RuntimeTest;

// Calls the services through the table's function pointers and checks what the runtime behind them
// records. ResetSystem hands a record to the end-of-run hook, and the runtime keeps one for
// LastReset. The fixture's hook only stores its record, so there the call returns and a test can
// go on; the later tests build their own runtimes, one with a hook that throws and two nested to
// show which one the services reach.
TEST_F (RuntimeTableTest, HeaderIsRevision270WithAValidCrc)
{
  EXPECT_EQ (Rt->Hdr.Signature, EFI_RUNTIME_SERVICES_SIGNATURE);
  EXPECT_EQ (Rt->Hdr.Revision, (2u << 16) | 70u);
  EXPECT_EQ (Rt->Hdr.HeaderSize, sizeof (EFI_RUNTIME_SERVICES));
  EXPECT_TRUE (TableHeaderCrcIsValid (&Rt->Hdr));
}

TEST_F (RuntimeTableTest, ServicesThePlatformLacksAreUnsupported)
{
  // Every pointer passed below is non-null, so a null check cannot be what refuses the call.
  BOOLEAN                Enabled, Pending;
  EFI_TIME               Time {};
  VOID                   *Address = nullptr;
  EFI_CAPSULE_HEADER     Capsule {};
  EFI_CAPSULE_HEADER     *Capsules[] = { &Capsule };
  UINT64                 MaximumSize;
  EFI_RESET_TYPE         ResetType;
  EFI_MEMORY_DESCRIPTOR  Map {};

  EXPECT_EQ (Rt->GetWakeupTime (&Enabled, &Pending, &Time), EFI_UNSUPPORTED);
  EXPECT_EQ (Rt->SetWakeupTime (TRUE, &Time), EFI_UNSUPPORTED);
  EXPECT_EQ (Rt->SetVirtualAddressMap (sizeof (Map), sizeof (Map), 1, &Map), EFI_UNSUPPORTED);
  EXPECT_EQ (Rt->ConvertPointer (0, &Address), EFI_UNSUPPORTED);
  EXPECT_EQ (Rt->UpdateCapsule (Capsules, 1, 0), EFI_UNSUPPORTED);
  EXPECT_EQ (Rt->QueryCapsuleCapabilities (Capsules, 1, &MaximumSize, &ResetType), EFI_UNSUPPORTED);
}

TEST_F (RuntimeTableTest, ResetIsRecordedAndEndsTheRun)
{
  static CHAR16       Bye[] = u"bye";
  std::vector<UINT8>  Large (HostResetRecord::kMaxResetData + 100, 0x41);

  // DataSize is the size the caller gave and stays as given in the record; Copied is how many
  // bytes the record holds.
  struct CASE {
    EFI_RESET_TYPE    Type;
    EFI_STATUS        Status;
    UINTN             DataSize;
    VOID              *Data;
    std::u16string    Text;
    size_t            Copied;
  };
  // Bye is 8 bytes, three characters and a terminator of 2 bytes each, and Text leaves the
  // terminator out. Cut to 3 bytes it holds one whole character and half of the next: Data keeps
  // all 3, Text only "b". In the last row each pair of 0x41 bytes reads as one character 0x4141.
  const CASE  Cases[] = {
    { EfiResetCold,     EFI_SUCCESS,       0,             nullptr,       u"",    0                              },
    { EfiResetShutdown, EFI_SUCCESS,       sizeof (Bye),  Bye,           u"bye", 8                              },
    { EfiResetWarm,     EFI_ABORTED,       3,             Bye,           u"b",   3                              },
    //
    // Data beyond what any reset carries is cut at kMaxResetData.
    //
    { EfiResetCold,     EFI_SUCCESS,       Large.size (), Large.data (),
      std::u16string (HostResetRecord::kMaxResetData / 2, u'\x4141'), HostResetRecord::kMaxResetData },
  };

  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Case.DataSize);
    // The same runtime serves every case, so the list is emptied for the count of 1 to hold each
    // time.
    Resets.clear ();
    Rt->ResetSystem (Case.Type, Case.Status, Case.DataSize, Case.Data);

    ASSERT_EQ (Resets.size (), 1u) << "the end-of-run hook is called once";
    ASSERT_TRUE (Runtime->LastReset ().has_value ());
    // The hook's record and the runtime's own must match. A braced list needs a single element
    // type, hence as_const on the first.
    for (const HostResetRecord *Reset : { &std::as_const (Resets[0]), &*Runtime->LastReset () }) {
      EXPECT_EQ (Reset->Type, Case.Type);
      EXPECT_EQ (Reset->Status, Case.Status);
      EXPECT_EQ (Reset->DataSize, Case.DataSize);
      EXPECT_EQ (Reset->Data.size (), Case.Copied);
      EXPECT_EQ (Reset->Text (), Case.Text);
    }
  }
}

TEST (RuntimeEndOfRunTest, HookThatThrowsLeavesTheResetRecorded)
{
  struct END_OF_RUN {
    int    Code;
  };
  VirtualClock  Clock;
  HostRuntime   Runtime ({}, Clock, [] (const HostResetRecord &Reset) {
    // The code depends on the reset type, so catching 2 shows that the hook was given the shutdown
    // record.
    throw END_OF_RUN { Reset.Type == EfiResetShutdown ? 2 : 1 };
  });

  try {
    Runtime.Table ()->ResetSystem (EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
    ADD_FAILURE () << "ResetSystem returned";
  } catch (const END_OF_RUN &End) {
    EXPECT_EQ (End.Code, 2);
  }

  // The exception cut ResetSystem short, so the record must have been stored before the hook was
  // called.
  ASSERT_TRUE (Runtime.LastReset ().has_value ());
  EXPECT_EQ (Runtime.LastReset ()->Type, EfiResetShutdown);
}

TEST (RuntimeCurrentTest, LastRuntimeServesUntilItEnds)
{
  VirtualClock  Clock;
  HostRuntime   Outer ({}, Clock, {});
  EFI_TIME      Time = {};

  Time.Year = 2000; Time.Month = 1; Time.Day = 1;
  {
    // A new runtime becomes the current one, and the end of this block hands the role back to
    // Outer. The table's functions take no object, so a call through Outer's table lands in Inner.
    HostRuntime  Inner ({}, Clock, {});
    EXPECT_EQ (&HostRuntime::Current (), &Inner);
    ASSERT_EQ (Outer.Table ()->SetTime (&Time), EFI_SUCCESS) << "any table reaches the current runtime";
    EFI_TIME  Now;
    ASSERT_EQ (Inner.Time ().GetTime (&Now, nullptr), EFI_SUCCESS);
    EXPECT_EQ (Now.Year, 2000);
  }

  EXPECT_EQ (&HostRuntime::Current (), &Outer);
  EFI_TIME  Now;
  ASSERT_EQ (Outer.Table ()->GetTime (&Now, nullptr), EFI_SUCCESS);
  // Both runtimes share Clock, yet Outer still reads the clock's starting year: the time set
  // belongs to the runtime, not to the clock.
  EXPECT_EQ (Now.Year, 2026);
}

} // namespace
} // namespace Kov::Host::Test
