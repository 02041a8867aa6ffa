/** @file
  Dependency expressions against a database that holds PPIs A and B but
  not C: a table of expressions and their values, and which PPIs the
  evaluation looks up.
**/

#include "../../Memory/Test/PeiMemoryFixture.h"

#include <Pi/PiDependency.h>

#include <cstring>
#include <vector>

namespace Kov::Test {
namespace {

constexpr EFI_GUID  kGuidA = { 0xAAAA0001, 0x1, 0x2, { 1, 2, 3, 4, 5, 6, 7, 0xA } };
constexpr EFI_GUID  kGuidB = { 0xBBBB0002, 0x1, 0x2, { 1, 2, 3, 4, 5, 6, 7, 0xB } };
constexpr EFI_GUID  kGuidC = { 0xCCCC0003, 0x1, 0x2, { 1, 2, 3, 4, 5, 6, 7, 0xC } };

// One element of an expression: an op-code, or PUSH with its GUID.
struct DEPEX_ITEM {
  UINT8       OpCode;
  // Encoded only for PUSH; Op leaves it zero.
  EFI_GUID    Guid;
};

constexpr DEPEX_ITEM  Push (const EFI_GUID &Guid) { return { EFI_DEP_PUSH, Guid }; }
constexpr DEPEX_ITEM  Op (UINT8 OpCode) { return { OpCode, {} }; }

// Writes the packed form the evaluator reads: one byte for each op-code, and after a PUSH the 16
// bytes of the GUID without padding. Push and END together take 1 + 16 + 1 = 18 bytes.
std::vector<UINT8>
Encode (
  const std::vector<DEPEX_ITEM>  &Items
  )
{
  std::vector<UINT8>  Bytes;

  for (const auto &Item : Items) {
    Bytes.push_back (Item.OpCode);
    if (Item.OpCode == EFI_DEP_PUSH) {
      const UINT8  *Guid = reinterpret_cast<const UINT8 *>(&Item.Guid);
      Bytes.insert (Bytes.end (), Guid, Guid + sizeof (EFI_GUID));
    }
  }

  return Bytes;
}

// At file scope because the service is a plain function without a context to record into. It
// outlives each fixture, so SetUp empties it.
std::vector<EFI_GUID>  mLookups;
// Only its address is used, as the interface of both PPIs; the evaluator ignores the pointer it
// gets back.
int                    mInterface;

// Notes the GUID and passes the call on, so the answers still come from the real PPI database.
EFI_STATUS
EFIAPI
RecordingLocatePpi (
  CONST EFI_PEI_SERVICES **PeiServices, CONST EFI_GUID *Guid, UINTN Instance,
  EFI_PEI_PPI_DESCRIPTOR **Descriptor, VOID **Ppi
  )
{
  mLookups.push_back (*Guid);
  return PeiLocatePpi (PeiServices, Guid, Instance, Descriptor, Ppi);
}

class DependencyTest : public PeiMemoryFixture {
protected:
  void
  SetUp (
    ) override
  {
    // The base fixture has to be set up first, since the next lines change its service table and
    // install into its database.
    PeiMemoryFixture::SetUp ();
    Private.ServicesTable.LocatePpi = RecordingLocatePpi;
    ASSERT_EQ (PeiInstallPpi (Services (), Installed), EFI_SUCCESS);
    mLookups.clear ();
  }

  BOOLEAN
  Evaluate (
    const std::vector<UINT8>  &Bytes
    )
  {
    return EvaluateDependency (Services (), Bytes.data (), Bytes.size ());
  }

  // The descriptors want pointers to GUIDs that are not const, so the constants are copied into
  // members that live as long as the fixture.
  EFI_GUID                GuidA = kGuidA, GuidB = kGuidB;
  // The terminate flag on the second descriptor ends the list for PeiInstallPpi.
  EFI_PEI_PPI_DESCRIPTOR  Installed[2] = {
    { EFI_PEI_PPI_DESCRIPTOR_PPI, &GuidA, &mInterface },
    { EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &GuidB, &mInterface },
  };
};

struct DEPEX_CASE {
  const char                 *Name;
  std::vector<DEPEX_ITEM>    Items;
  BOOLEAN                    Expected;
};

TEST_F (DependencyTest, ExpressionsEvaluateAsWritten)
{
  // Malformed expressions are expected to give FALSE, like expressions that do not hold. In "TRUE
  // and (C or B)" the stack holds TRUE, C, B; OR pops B, finds it and stores TRUE over C; AND pops
  // that and leaves the first TRUE for END. In "C or C" the absent right operand decides nothing,
  // so the left one stays on the stack and is looked up at END.
  const DEPEX_CASE  Cases[] = {
    { "installed PPI",             { Push (kGuidA), Op (EFI_DEP_END) },                                 TRUE  },
    { "missing PPI",               { Push (kGuidC), Op (EFI_DEP_END) },                                 FALSE },
    { "A and B",                   { Push (kGuidA), Push (kGuidB), Op (EFI_DEP_AND), Op (EFI_DEP_END) }, TRUE  },
    { "A and C",                   { Push (kGuidA), Push (kGuidC), Op (EFI_DEP_AND), Op (EFI_DEP_END) }, FALSE },
    { "C or A",                    { Push (kGuidC), Push (kGuidA), Op (EFI_DEP_OR), Op (EFI_DEP_END) },  TRUE  },
    { "C or C",                    { Push (kGuidC), Push (kGuidC), Op (EFI_DEP_OR), Op (EFI_DEP_END) },  FALSE },
    { "not C",                     { Push (kGuidC), Op (EFI_DEP_NOT), Op (EFI_DEP_END) },               TRUE  },
    { "not not A",                 { Push (kGuidA), Op (EFI_DEP_NOT), Op (EFI_DEP_NOT), Op (EFI_DEP_END) }, TRUE },
    { "TRUE",                      { Op (EFI_DEP_TRUE), Op (EFI_DEP_END) },                             TRUE  },
    { "FALSE",                     { Op (EFI_DEP_FALSE), Op (EFI_DEP_END) },                            FALSE },
    { "TRUE and (C or B)",         { Op (EFI_DEP_TRUE), Push (kGuidC), Push (kGuidB), Op (EFI_DEP_OR),
                                     Op (EFI_DEP_AND), Op (EFI_DEP_END) },                              TRUE  },
    { "only END",                  { Op (EFI_DEP_END) },                                                FALSE },
    { "two values left at END",    { Op (EFI_DEP_TRUE), Op (EFI_DEP_TRUE), Op (EFI_DEP_END) },          FALSE },
    { "AND of one value",          { Op (EFI_DEP_TRUE), Op (EFI_DEP_AND), Op (EFI_DEP_END) },           FALSE },
    { "NOT of nothing",            { Op (EFI_DEP_NOT), Op (EFI_DEP_END) },                              FALSE },
    { "BEFORE is not for PEI",     { Op (EFI_DEP_BEFORE), Op (EFI_DEP_END) },                           FALSE },
    { "SOR is not for PEI",        { Op (EFI_DEP_SOR), Op (EFI_DEP_TRUE), Op (EFI_DEP_END) },           FALSE },
    { "unknown op-code",           { Op (0x42), Op (EFI_DEP_END) },                                     FALSE },
    { "no END",                    { Op (EFI_DEP_TRUE) },                                               FALSE },
    { "empty",                     { },                                                                 FALSE },
  };

  for (const auto &Case : Cases) {
    // EXPECT lets the remaining cases run after a mismatch, and the name tells which one failed.
    EXPECT_EQ (Evaluate (Encode (Case.Items)), Case.Expected) << Case.Name;
  }
}

TEST_F (DependencyTest, StackHoldsSixtyFourEntries)
{
  // The 64 pushes fill the stack, and each AND takes one entry off: 63 of them leave the single
  // value END requires.
  std::vector<DEPEX_ITEM>  Items (64, Push (kGuidA));

  for (int Index = 0; Index < 63; Index++) {
    Items.push_back (Op (EFI_DEP_AND));
  }

  Items.push_back (Op (EFI_DEP_END));
  EXPECT_TRUE (Evaluate (Encode (Items)));

  // One more PUSH and one more AND keep the expression balanced, so only the depth limit can make
  // it FALSE: the 65th PUSH meets a full stack.
  Items.insert (Items.begin (), Push (kGuidA));
  Items.insert (Items.end () - 1, Op (EFI_DEP_AND));
  EXPECT_FALSE (Evaluate (Encode (Items)));
}

TEST_F (DependencyTest, RightOperandDecidesWithoutLookingUpTheLeft)
{
  // AND pops C, finds it absent and stores FALSE over A's entry, which END then reads without a
  // lookup. The count of one holds while the dispatch trace is off; with it on, each PUSH looks
  // its GUID up as well.
  EXPECT_FALSE (Evaluate (Encode ({ Push (kGuidA), Push (kGuidC), Op (EFI_DEP_AND), Op (EFI_DEP_END) })));
  ASSERT_EQ (mLookups.size (), 1U);
  EXPECT_EQ (std::memcmp (&mLookups[0], &kGuidC, sizeof (EFI_GUID)), 0);
}

TEST_F (DependencyTest, PushWhoseGuidRunsPastTheSectionIsFalse)
{
  std::vector<UINT8>  Bytes = Encode ({ Push (kGuidA), Op (EFI_DEP_END) });

  // Leaves 1 + 8 = 9 bytes, the op-code and half of its GUID. With 8 bytes remaining where 16 are
  // needed, the evaluator returns before it reads the GUID, which the empty lookup record
  // confirms.
  Bytes.resize (1 + sizeof (EFI_GUID) / 2);
  EXPECT_FALSE (Evaluate (Bytes));
  EXPECT_TRUE (mLookups.empty ());
}

} // namespace
} // namespace Kov::Test
