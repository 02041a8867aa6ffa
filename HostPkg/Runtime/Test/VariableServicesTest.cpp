/** @file
  The variable services as images call them: reads with the size probe,
  the attribute rules of writes, deletion, append, the walk and the limits.
**/

#include "RuntimeFixture.h"

namespace Kov::Host::Test {
namespace {

using VariableServicesTest = RuntimeTest;

TEST_F (VariableServicesTest, SizeProbeGivesSizeAndAttributesThenReadGivesValue)
{
  ASSERT_EQ (Set (u"Lang", kBsRt, "eng"), EFI_SUCCESS);

  UINT32  Attributes = 0;
  UINTN   Size       = 0;
  // A size of 0 with no buffer is a legal question, answered by the needed size and the
  // attributes. A null buffer is an error only when the size claims there is room, as a case of
  // the next test shows.
  EXPECT_EQ (Rt->GetVariable (u"Lang", &kVendorA, &Attributes, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 3u);
  EXPECT_EQ (Attributes, kBsRt);

  char  Buffer[8] = {};
  // One byte less than the value needs, to show that there is no partial copy.
  Size       = 2;
  EXPECT_EQ (Rt->GetVariable (u"Lang", &kVendorA, nullptr, &Size, Buffer), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 3u);
  EXPECT_EQ (Buffer[0], '\0') << "a refused read writes nothing";

  // Size is both input and output: the refused call left 3 in it, so the full room of 8 is stated
  // again, and the read brings it back down to 3.
  Size = sizeof (Buffer);
  EXPECT_EQ (Rt->GetVariable (u"Lang", &kVendorA, nullptr, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ (Size, 3u);
  // The length is passed because the stored value is three bytes without a terminator.
  EXPECT_EQ (std::string (Buffer, Size), "eng");
}

TEST_F (VariableServicesTest, ReadsOfWhatIsNotThereOrBadlyAskedFail)
{
  ASSERT_EQ (Set (u"Lang", kBs, "eng"), EFI_SUCCESS);
  UINTN  Size = 8;
  char   Buffer[8];

  struct CASE {
    const char      *What;
    const CHAR16    *Name;
    const EFI_GUID  *Guid;
    UINTN           *Size;
    VOID            *Data;
    EFI_STATUS      Expected;
  };
  // The stored value has 3 bytes and Size says 8, so no case can fail for want of room. A name
  // that is merely absent, the empty one included, gives EFI_NOT_FOUND, while a missing pointer
  // gives EFI_INVALID_PARAMETER.
  const CASE  Cases[] = {
    { "unknown name",           u"Lan",  &kVendorA, &Size,   Buffer,  EFI_NOT_FOUND         },
    { "name under another GUID", u"Lang", &kVendorB, &Size,   Buffer,  EFI_NOT_FOUND         },
    { "names are case-sensitive", u"lang", &kVendorA, &Size,  Buffer,  EFI_NOT_FOUND         },
    { "empty name",             u"",     &kVendorA, &Size,   Buffer,  EFI_NOT_FOUND         },
    { "no name",                nullptr, &kVendorA, &Size,   Buffer,  EFI_INVALID_PARAMETER },
    { "no GUID",                u"Lang", nullptr,   &Size,   Buffer,  EFI_INVALID_PARAMETER },
    { "no size",                u"Lang", &kVendorA, nullptr, Buffer,  EFI_INVALID_PARAMETER },
    { "room but no buffer",     u"Lang", &kVendorA, &Size,   nullptr, EFI_INVALID_PARAMETER },
  };

  for (const CASE &Case : Cases) {
    // The cases point at this same variable and a call may change it, so it is set anew each time.
    Size = 8;
    EXPECT_EQ (Rt->GetVariable (Case.Name, Case.Guid, nullptr, Case.Size, Case.Data), Case.Expected) << Case.What;
  }
}

TEST_F (VariableServicesTest, WriteAttributesFollowTheRules)
{
  struct CASE {
    UINT32        Attributes;
    size_t        DataSize;
    EFI_STATUS    Expected;
  };
  // Runtime access without boot service access is an error, but no access bit at all means
  // deletion, which is why EFI_VARIABLE_NON_VOLATILE alone ends in EFI_NOT_FOUND here. Attributes
  // of 0 delete even when data is given.
  const CASE  Cases[] = {
    { kBs,                                                           1, EFI_SUCCESS           },
    { kNvBs,                                                         1, EFI_SUCCESS           },
    { kNvBsRt,                                                       1, EFI_SUCCESS           },
    { kBsRt,                                                         1, EFI_SUCCESS           },
    { EFI_VARIABLE_RUNTIME_ACCESS,                                   1, EFI_INVALID_PARAMETER },
    { EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_RUNTIME_ACCESS,       1, EFI_INVALID_PARAMETER },
    { kNvBsRt | EFI_VARIABLE_HARDWARE_ERROR_RECORD,                  1, EFI_UNSUPPORTED       },
    { kBs | EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS,                 1, EFI_UNSUPPORTED       },
    { kNvBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS,  1, EFI_UNSUPPORTED       },
    { kNvBsRt | 0x80,                                                1, EFI_UNSUPPORTED       },
    { kBs | 0x100,                                                   1, EFI_INVALID_PARAMETER },
    { 0x80000000 | kBs,                                              1, EFI_INVALID_PARAMETER },
    //
    // Writes that delete, of a variable that does not exist.
    //
    { kBs,                                                           0, EFI_NOT_FOUND         },
    { 0,                                                             1, EFI_NOT_FOUND         },
    { EFI_VARIABLE_NON_VOLATILE,                                     1, EFI_NOT_FOUND         },
  };

  // The cases share one name, so each must leave no variable behind. A leftover with other
  // attributes would turn the next valid write into EFI_INVALID_PARAMETER.
  for (const CASE &Case : Cases) {
    SCOPED_TRACE (testing::Message () << "attributes 0x" << std::hex << Case.Attributes << ", size "
                                      << Case.DataSize);
    EXPECT_EQ (Set (u"Fresh", Case.Attributes, std::string (Case.DataSize, 'x')), Case.Expected);
    if (Case.Expected == EFI_SUCCESS) {
      // The attributes come back exactly as given, with no bit added or lost.
      EXPECT_EQ (AttributesOf (u"Fresh"), Case.Attributes);
      EXPECT_EQ (Set (u"Fresh", 0, ""), EFI_SUCCESS);
    } else {
      // A refused write must not leave a half-made variable.
      EXPECT_EQ (Get (u"Fresh"), Failed (EFI_NOT_FOUND));
    }
  }
}

TEST_F (VariableServicesTest, WritesWithBadNamesOrPointersAreRefused)
{
  // Writing an empty name is an error, whereas reading one merely finds nothing. The empty name is
  // reserved for starting a walk.
  EXPECT_EQ (Set (u"", kBs, "x"), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Rt->SetVariable (nullptr, &kVendorA, kBs, 1, "x"), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Rt->SetVariable (u"X", nullptr, kBs, 1, "x"), EFI_INVALID_PARAMETER);
  // A size of 1 promises a byte that the null pointer cannot supply.
  EXPECT_EQ (Rt->SetVariable (u"X", &kVendorA, kBs, 1, nullptr), EFI_INVALID_PARAMETER);
  // None of the refused writes may have created an entry.
  EXPECT_TRUE (Walk ().empty ());
}

TEST_F (VariableServicesTest, EachWayOfDeletingRemovesTheVariable)
{
  struct CASE {
    const char    *What;
    UINT32        Created;
    UINT32        Attributes;
    std::string   Data;
  };
  // The third case deletes with attributes that differ from the stored ones: the match that a
  // rewrite needs is not asked of a deletion. In the second and fourth the data is ignored,
  // because without an access bit the write is a deletion.
  const CASE  Cases[] = {
    { "size 0 with its attributes",    kNvBs,   kNvBs, ""     },
    { "attributes 0 with data",        kBs,     0,     "data" },
    { "size 0 with other attributes",  kNvBsRt, kBs,   ""     },
    { "no access attributes",          kBs,     EFI_VARIABLE_NON_VOLATILE, "data" },
  };

  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Case.What);
    ASSERT_EQ (Set (u"Doomed", Case.Created, "value"), EFI_SUCCESS);
    EXPECT_EQ (Set (u"Doomed", Case.Attributes, Case.Data), EFI_SUCCESS);
    EXPECT_EQ (Get (u"Doomed"), Failed (EFI_NOT_FOUND));
    // Deleting again finds nothing, which shows that the variable is gone and not just empty. It
    // also leaves the name free for the next case.
    EXPECT_EQ (Set (u"Doomed", Case.Attributes, Case.Data), EFI_NOT_FOUND);
  }
}

TEST_F (VariableServicesTest, RewritingWithOtherAttributesIsRefusedAndKeepsTheValue)
{
  ASSERT_EQ (Set (u"Kept", kBs, "old"), EFI_SUCCESS);

  // The three writes differ from the stored kBs by the non-volatile bit, by the runtime bit, and
  // by the non-volatile bit with an append. The append bit does not excuse a mismatch in the
  // others.
  EXPECT_EQ (Set (u"Kept", kNvBs, "new"), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Set (u"Kept", kBsRt, "new"), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Set (u"Kept", kNvBs | EFI_VARIABLE_APPEND_WRITE, "new"), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Get (u"Kept"), "old");
  EXPECT_EQ (AttributesOf (u"Kept"), kBs);

  // With the stored attributes the same write is accepted and replaces the whole value, whatever
  // its former length. To change attributes, a caller has to delete the variable first.
  EXPECT_EQ (Set (u"Kept", kBs, "replaced"), EFI_SUCCESS);
  EXPECT_EQ (Get (u"Kept"), "replaced");
}

TEST_F (VariableServicesTest, AppendWriteAddsToTheValue)
{
  // The append bit tells how to write and is no property of the variable, so it takes no part in
  // the comparison with the stored attributes.
  const UINT32  Append = kBs | EFI_VARIABLE_APPEND_WRITE;

  EXPECT_EQ (Set (u"Log", Append, "abc"), EFI_SUCCESS) << "appending to nothing creates the variable";
  EXPECT_EQ (Set (u"Log", Append, "def"), EFI_SUCCESS);
  EXPECT_EQ (Get (u"Log"), "abcdef");
  EXPECT_EQ (AttributesOf (u"Log"), kBs) << "APPEND_WRITE is not kept";

  // With the append bit, a size of 0 is not a deletion as it would be without it.
  EXPECT_EQ (Set (u"Log", Append, ""), EFI_SUCCESS) << "appending nothing changes nothing";
  EXPECT_EQ (Get (u"Log"), "abcdef");
  // Reports success although nothing is created, since a variable without data does not exist.
  EXPECT_EQ (Set (u"Other", Append, ""), EFI_SUCCESS);
  EXPECT_EQ (Get (u"Other"), Failed (EFI_NOT_FOUND));

  EXPECT_EQ (Set (u"Log", kBs, "xyz"), EFI_SUCCESS) << "without APPEND_WRITE the value is replaced";
  EXPECT_EQ (Get (u"Log"), "xyz");
}

TEST_F (VariableServicesTest, SizeLimitsApplyToOneVariableAndToTheStore)
{
  //
  // A name of 3 characters takes 8 bytes with its terminator.
  //
  const size_t  Largest = VariableStore::kMaxVariableSize - 8;

  // The limit covers name and data together, so with the 8 bytes of the name this is one byte over
  // it, and the next line meets it exactly.
  EXPECT_EQ (Set (u"Big", kBs, std::string (Largest + 1, 'x')), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Set (u"Big", kBs, std::string (Largest, 'x')), EFI_SUCCESS);
  // The limit applies to the joined value: one more byte on a full variable is too many, however
  // small the write itself.
  EXPECT_EQ (Set (u"Big", kBs | EFI_VARIABLE_APPEND_WRITE, "x"), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Get (u"Big").size (), Largest);
  // Added to the 8 or more bytes of a name, the largest UINTN would wrap round to a small number
  // and pass a plain sum check. Just one byte stands behind the pointer, so the refusal has to
  // come before any data is read.
  EXPECT_EQ (Rt->SetVariable (u"Huge", &kVendorA, kBs, ~UINTN (0), "x"), EFI_INVALID_PARAMETER)
    << "a size near the top of the address space must not wrap the check";

  //
  // Fill the volatile class: each of these counts 28 + 8 + Largest bytes.
  //
  UINT64  Maximum, Remaining, Single;
  ASSERT_EQ (Rt->QueryVariableInfo (kBs, &Maximum, &Remaining, &Single), EFI_SUCCESS);
  // Big is the only variable stored so far. The refused writes above must have used up no space.
  EXPECT_EQ (Remaining, VariableStore::kStorageSize - (28 + 8 + Largest));

  EFI_STATUS  Status = EFI_SUCCESS;
  int         Count  = 0;
  // Counts through names of equal length, so each variable costs as much as Big; a Count of 12
  // gives B12. The array is a writable copy of the literal, and the bound of 100 ends the loop if
  // the store never fills.
  for (CHAR16 Name[] = u"B00"; Count < 100 && Status == EFI_SUCCESS; Count++) {
    Name[1] = static_cast<CHAR16> (u'0' + Count / 10);
    Name[2] = static_cast<CHAR16> (u'0' + Count % 10);
    Status  = Set (Name, kBs, std::string (Largest, 'y'));
  }

  EXPECT_EQ (Status, EFI_OUT_OF_RESOURCES);
  ASSERT_EQ (Rt->QueryVariableInfo (kBs, &Maximum, &Remaining, &Single), EFI_SUCCESS);
  // What is left is less than one more variable of this size, so the refusal was due and did not
  // come early.
  EXPECT_LT (Remaining, 28 + 8 + Largest);
  // Small takes 12 bytes with its terminator, so 28 + 12 + (Remaining - 40) uses up exactly what
  // is left. This catches a limit that is off by one.
  EXPECT_EQ (Set (u"Small", kBs, std::string (Remaining - 28 - 12, 's')), EFI_SUCCESS) << "the last bytes still fit";
  // With nothing left even one byte of data is refused, this time for want of space and not for
  // its size.
  EXPECT_EQ (Set (u"Tiny", kBs, "t"), EFI_OUT_OF_RESOURCES);

  ASSERT_EQ (Rt->QueryVariableInfo (kNvBs, &Maximum, &Remaining, &Single), EFI_SUCCESS);
  EXPECT_EQ (Remaining, VariableStore::kStorageSize) << "the non-volatile class is counted apart";
  // The name just refused as volatile fits here, as the full class does not affect the other one.
  EXPECT_EQ (Set (u"Tiny", kNvBs, "t"), EFI_SUCCESS);
}

TEST_F (VariableServicesTest, QueryVariableInfoReportsEachClass)
{
  ASSERT_EQ (Set (u"Nv", kNvBs, "12345"), EFI_SUCCESS);

  UINT64  Maximum = 0, Remaining = 0, Single = 0;
  // Asks with the runtime bit although Nv was stored without it: the non-volatile bit alone
  // decides which class is counted.
  ASSERT_EQ (Rt->QueryVariableInfo (kNvBsRt, &Maximum, &Remaining, &Single), EFI_SUCCESS);
  EXPECT_EQ (Maximum, VariableStore::kStorageSize);
  // The 28 bytes of overhead, 6 for the two characters and terminator of Nv, and 5 for its data
  // make 39.
  EXPECT_EQ (Remaining, VariableStore::kStorageSize - (28 + 6 + 5));
  EXPECT_EQ (Single, VariableStore::kMaxVariableSize);

  struct CASE {
    UINT32        Attributes;
    EFI_STATUS    Expected;
  };
  // The append bit is accepted in a query. Attributes without any access bit are an error here,
  // whereas SetVariable takes them as a deletion.
  const CASE  Cases[] = {
    { kBs | EFI_VARIABLE_APPEND_WRITE,                   EFI_SUCCESS           },
    { 0,                                                 EFI_INVALID_PARAMETER },
    { EFI_VARIABLE_NON_VOLATILE,                         EFI_INVALID_PARAMETER },
    { EFI_VARIABLE_RUNTIME_ACCESS,                       EFI_INVALID_PARAMETER },
    { kBs | 0x100,                                       EFI_INVALID_PARAMETER },
    { kNvBsRt | EFI_VARIABLE_HARDWARE_ERROR_RECORD,      EFI_UNSUPPORTED       },
    { kNvBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, EFI_UNSUPPORTED },
  };
  for (const CASE &Case : Cases) {
    EXPECT_EQ (Rt->QueryVariableInfo (Case.Attributes, &Maximum, &Remaining, &Single), Case.Expected)
      << "attributes 0x" << std::hex << Case.Attributes;
  }

  // All three results are required; a caller cannot leave one out by passing null.
  EXPECT_EQ (Rt->QueryVariableInfo (kBs, nullptr, &Remaining, &Single), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Rt->QueryVariableInfo (kBs, &Maximum, nullptr, &Single), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Rt->QueryVariableInfo (kBs, &Maximum, &Remaining, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (VariableServicesTest, WalkGivesEveryVariableInCreationOrder)
{
  ASSERT_EQ (Set (u"PlatformLang", kNvBsRt, "en-US"), EFI_SUCCESS);
  // The same name under two GUIDs gives two entries, each with its own place in the walk.
  ASSERT_EQ (Set (u"a", kBs, "1", kVendorB), EFI_SUCCESS);
  ASSERT_EQ (Set (u"a", kBs, "2"), EFI_SUCCESS);
  ASSERT_EQ (Set (u"AVeryLongVariableNameIndeed", kNvBs, "3"), EFI_SUCCESS);
  ASSERT_EQ (Set (u"a", kBs, "changed", kVendorB), EFI_SUCCESS) << "an update keeps its place";

  // The order follows neither name nor GUID nor attributes, just the moment of creation. The later
  // write to the entry of kVendorB does not move it to the end.
  const std::vector<WALKED_VARIABLE>  Expected = {
    { kVendorA, u"PlatformLang" },
    { kVendorB, u"a" },
    { kVendorA, u"a" },
    { kVendorA, u"AVeryLongVariableNameIndeed" },
  };
  EXPECT_EQ (Walk (), Expected);
}

TEST_F (VariableServicesTest, TooSmallNameBufferGetsTheSizeAndIsLeftAsItWas)
{
  ASSERT_EQ (Set (u"a", kBs, "1"), EFI_SUCCESS);
  ASSERT_EQ (Set (u"Longer", kBs, "2", kVendorB), EFI_SUCCESS);

  // An empty name asks for the first variable. Size claims only 4 bytes of the 32 in the array,
  // exactly enough for one character and its terminator.
  CHAR16    Name[16] = u"";
  EFI_GUID  Guid     = {};
  UINTN     Size     = 4;
  ASSERT_EQ (Rt->GetNextVariableName (&Size, Name, &Guid), EFI_SUCCESS);
  EXPECT_EQ (Size, 4u);
  EXPECT_EQ (std::u16string (Name), u"a");

  // Longer needs 7 * 2 = 14 bytes and 4 are offered. Name and Guid are the walk's position as well
  // as its output, so they have to stay on the first variable for the caller to repeat the call.
  EXPECT_EQ (Rt->GetNextVariableName (&Size, Name, &Guid), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 14u) << "Longer with its terminator";
  EXPECT_EQ (std::u16string (Name), u"a");
  EXPECT_EQ (std::memcmp (&Guid, &kVendorA, sizeof (Guid)), 0);

  // With the room stated anew, the walk goes on from the same place and skips nothing.
  Size = sizeof (Name);
  ASSERT_EQ (Rt->GetNextVariableName (&Size, Name, &Guid), EFI_SUCCESS);
  EXPECT_EQ (Size, 14u);
  EXPECT_EQ (std::u16string (Name), u"Longer");
  EXPECT_EQ (std::memcmp (&Guid, &kVendorB, sizeof (Guid)), 0);

  Size = sizeof (Name);
  // Asking beyond the last variable is the normal end of a walk and not an error of the caller.
  EXPECT_EQ (Rt->GetNextVariableName (&Size, Name, &Guid), EFI_NOT_FOUND);
}

TEST_F (VariableServicesTest, WalkFromWhatIsNotAVariableIsRefused)
{
  ASSERT_EQ (Set (u"Name", kBs, "1"), EFI_SUCCESS);
  CHAR16    Name[8];
  EFI_GUID  Guid = kVendorA;
  UINTN     Size;

  struct CASE {
    const char      *What;
    const CHAR16    *Start;
    const EFI_GUID  &StartGuid;
    UINTN           Size;
    EFI_STATUS      Expected;
  };
  // The first case is the control: a valid position on the last variable just ends the walk. Name
  // takes 10 bytes with its terminator, so a size of 8 covers the characters without it. Sizes of
  // 0 and 1 cannot hold even the terminator of an empty name, so they do not start a walk.
  const CASE  Cases[] = {
    { "a variable",                       u"Name", kVendorA, sizeof (Name), EFI_NOT_FOUND         },
    { "an unknown name",                  u"Nam",  kVendorA, sizeof (Name), EFI_INVALID_PARAMETER },
    { "the name under another GUID",      u"Name", kVendorB, sizeof (Name), EFI_INVALID_PARAMETER },
    { "a name without terminator in size", u"Name", kVendorA, 8,            EFI_INVALID_PARAMETER },
    { "an empty name in a size of 0",     u"",     kVendorA, 0,             EFI_INVALID_PARAMETER },
    { "an empty name in a size of 1",     u"",     kVendorA, 1,             EFI_INVALID_PARAMETER },
  };
  for (const CASE &Case : Cases) {
    // Copies the terminator too, so nothing of the previous case's name remains in effect. Name,
    // Guid and Size are all set again because a call may write to each of them.
    std::memcpy (Name, Case.Start, (std::u16string_view (Case.Start).size () + 1) * sizeof (CHAR16));
    Guid = Case.StartGuid;
    Size = Case.Size;
    EXPECT_EQ (Rt->GetNextVariableName (&Size, Name, &Guid), Case.Expected) << Case.What;
  }

  // The last case left an empty name in the buffer, which would start a walk. Each call below is
  // therefore valid apart from its one null pointer.
  Size = sizeof (Name);
  EXPECT_EQ (Rt->GetNextVariableName (nullptr, Name, &Guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Rt->GetNextVariableName (&Size, nullptr, &Guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Rt->GetNextVariableName (&Size, Name, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (VariableServicesTest, WalkAfterDeletionsSkipsTheDeletedAndRecreatedOnesComeLast)
{
  for (const CHAR16 *Name : { u"A", u"B", u"C", u"D", u"E" }) {
    ASSERT_EQ (Set (Name, kBs, "v"), EFI_SUCCESS);
  }

  // Removes a middle entry, the last and the first, which leaves C and D in their old order. The
  // new A is a new variable and goes to the end, not back to its former place.
  ASSERT_EQ (Set (u"B", kBs, ""), EFI_SUCCESS);
  ASSERT_EQ (Set (u"E", 0, ""), EFI_SUCCESS);
  ASSERT_EQ (Set (u"A", kBs, ""), EFI_SUCCESS);
  ASSERT_EQ (Set (u"A", kBs, "again"), EFI_SUCCESS);

  const std::vector<WALKED_VARIABLE>  Expected = {
    { kVendorA, u"C" }, { kVendorA, u"D" }, { kVendorA, u"A" },
  };
  EXPECT_EQ (Walk (), Expected);

  //
  // A walk that stands on a variable deleted since cannot go on from it.
  //
  CHAR16    Name[4] = u"D";
  EFI_GUID  Guid    = kVendorA;
  UINTN     Size    = sizeof (Name);
  // The service finds its position by name and GUID alone, so once D is gone there is no telling
  // which variable came after it.
  ASSERT_EQ (Set (u"D", kBs, ""), EFI_SUCCESS);
  EXPECT_EQ (Rt->GetNextVariableName (&Size, Name, &Guid), EFI_INVALID_PARAMETER);
}

TEST_F (VariableServicesTest, EmptyStoreWalkEndsAtOnce)
{
  // Two bytes, just the terminator, are the least that can start a walk. The empty store has no
  // name to offer, so the answer is the end and not a buffer that is too small.
  CHAR16    Name[1] = u"";
  EFI_GUID  Guid    = {};
  UINTN     Size    = sizeof (Name);

  EXPECT_EQ (Rt->GetNextVariableName (&Size, Name, &Guid), EFI_NOT_FOUND);
}

} // namespace
} // namespace Kov::Host::Test
