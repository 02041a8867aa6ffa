/** @file
  The configuration-routing protocol of the test platform: routing finds
  no driver, and the block conversions read and write their strings.
**/

#include <HostHiiConfigRouting.h>

#include "FakeUefi.h"
#include "PoolText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Kov::Test::TakePoolText;

//
// A storage header: a GUID, the name "A" and an end-of-path device path.
//
constexpr char16_t  kHeader[] = u"GUID=0123456789abcdef0123456789ABCDEF&NAME=0041&PATH=7fff0400";

// Returns the storage header followed by Elements in a string of its own, so a test can hand out
// its data () as the writable, terminated EFI_STRING that the members take. The header ends
// without a separator, so Elements must bring its own leading '&'; an empty Elements gives the
// bare header.
std::u16string
WithHeader (
  std::u16string_view  Elements
  )
{
  return std::u16string (kHeader) + std::u16string (Elements);
}

class HiiConfigRoutingTest : public ::testing::Test {
protected:
  // Fake has to stand before Routing: members are built in declaration order, and Routing is given
  // the address of Fake's boot services. Protocol points into Routing and is good for as long as
  // the fixture.
  Kov::Test::FakeUefi                Fake;
  Kov::Host::HiiConfigRouting        Routing{ &Fake.BootServices };
  EFI_HII_CONFIG_ROUTING_PROTOCOL    *Protocol = Routing.Protocol ();
};

// One string and the answer that ExtractConfig and RouteConfig must both give for it. Progress
// counts characters, not bytes, because it is added to a char16_t pointer.
struct ROUTING_CASE {
  const char16_t    *Text;
  EFI_STATUS        Status;
  size_t            Progress;      // offset into Text
};

//
// Well-formed routing data names a storage that no driver owns; anything
// without a header cannot be routed at all.
//
constexpr ROUTING_CASE  kRoutingCases[] = {
  { u"GUID=0123456789abcdef0123456789ABCDEF&NAME=0041&PATH=7fff0400", EFI_NOT_FOUND, 0 },
  { u"GUID=0123456789abcdef0123456789ABCDEF&NAME=0041&PATH=7fff0400&OFFSET=0&WIDTH=4"
    u"&GUID=0123456789abcdef0123456789ABCDEF&NAME=&PATH=7fff0400", EFI_NOT_FOUND, 0 },
  { u"GUID=0123456789abcdef0123456789ABCDEF&NAME=&PATH=", EFI_NOT_FOUND, 0 },
  { u"", EFI_INVALID_PARAMETER, 0 },
  { u"OFFSET=0&WIDTH=4", EFI_INVALID_PARAMETER, 0 },
  { u"GUID=0123&NAME=0041&PATH=7fff0400", EFI_INVALID_PARAMETER, 0 },
  { u"GUID=0123456789abcdef0123456789ABCDEF&NAME=041&PATH=7fff0400", EFI_INVALID_PARAMETER, 0 },
  { u"GUID=0123456789abcdef0123456789ABCDEF&PATH=7fff0400", EFI_INVALID_PARAMETER, 0 },
};

TEST_F (HiiConfigRoutingTest, ExtractAndRouteFindNoDriver) {
  for (const ROUTING_CASE &Case : kRoutingCases) {
    // Copying the char16_t range into a std::string narrows each character; the case texts are
    // plain ASCII, so the trace shows them unchanged.
    SCOPED_TRACE (std::string (Case.Text, Case.Text + std::char_traits<char16_t>::length (Case.Text)));
    std::u16string  Text (Case.Text);
    EFI_STRING      Progress = nullptr;
    // Results starts as a pointer that is not null, so the null check below passes only if
    // ExtractConfig cleared it itself, on the not-found path as well as on the refused one.
    EFI_STRING      Results  = reinterpret_cast<EFI_STRING> (1);

    EXPECT_EQ (Protocol->ExtractConfig (Protocol, Text.data (), &Progress, &Results), Case.Status);
    EXPECT_EQ (Progress, Text.data () + Case.Progress);
    EXPECT_EQ (Results, nullptr);

    // Cleared again so that RouteConfig cannot pass on the Progress that ExtractConfig left
    // behind.
    Progress = nullptr;
    EXPECT_EQ (Protocol->RouteConfig (Protocol, Text.data (), &Progress), Case.Status);
    EXPECT_EQ (Progress, Text.data () + Case.Progress);
  }
}

// Each call leaves out one argument and keeps the others usable, so that the missing one is what
// gets the call refused.
TEST_F (HiiConfigRoutingTest, NullArgumentsAreRefused) {
  // Starts as a pointer that is not null: with no request to point into, ExtractConfig must set
  // Progress to null and not leave it as it was.
  EFI_STRING      Progress = reinterpret_cast<EFI_STRING> (1);
  EFI_STRING      Results  = nullptr;
  std::u16string  Text     = WithHeader (u"");

  EXPECT_EQ (Protocol->ExtractConfig (Protocol, nullptr, &Progress, &Results), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Progress, nullptr);
  EXPECT_EQ (Protocol->ExtractConfig (Protocol, Text.data (), nullptr, &Results), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Protocol->ExtractConfig (Protocol, Text.data (), &Progress, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Protocol->RouteConfig (Protocol, nullptr, &Progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Protocol->RouteConfig (Protocol, Text.data (), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Protocol->ExportConfig (Protocol, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Protocol->ExportConfig (nullptr, &Results), EFI_INVALID_PARAMETER);

  UINT8  Block[4] = {};
  // BlockToConfig takes this size by value, ConfigToBlock by address because it also reports a
  // size through it; hence only the latter has a null case for it.
  UINTN  Size     = sizeof (Block);
  EXPECT_EQ (Protocol->BlockToConfig (Protocol, nullptr, Block, Size, &Results, &Progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Protocol->BlockToConfig (Protocol, Text.data (), nullptr, Size, &Results, &Progress),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Protocol->BlockToConfig (Protocol, Text.data (), Block, Size, nullptr, &Progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Protocol->ConfigToBlock (Protocol, nullptr, Block, &Size, &Progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Protocol->ConfigToBlock (Protocol, Text.data (), Block, nullptr, &Progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Protocol->ConfigToBlock (Protocol, Text.data (), Block, &Size, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (HiiConfigRoutingTest, ExportGivesAnEmptyPoolString) {
  EFI_STRING  Results = nullptr;

  ASSERT_EQ (Protocol->ExportConfig (Protocol, &Results), EFI_SUCCESS);
  // The empty string still has to be an allocation of the boot services given to Routing, since
  // the caller frees it like any other result. A pointer to a static empty string would fail here.
  EXPECT_TRUE (Fake.IsLiveAllocation (Results));
  EXPECT_EQ (TakePoolText (Results), u"");

  // With no allocation allowed any more, even the empty answer fails: its terminator needs pool
  // memory too.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (Protocol->ExportConfig (Protocol, &Results), EFI_OUT_OF_RESOURCES);
}

// The text carries an ALTCFG element, yet the answer is EFI_NOT_FOUND with Results cleared from
// its non-null start value. A null Results is refused as a bad argument before the not-found
// answer comes into play.
TEST_F (HiiConfigRoutingTest, AltConfigIsNeverFound) {
  std::u16string  Text    = WithHeader (u"&OFFSET=0&WIDTH=1&VALUE=00&ALTCFG=0000");
  UINT16          Id      = 0;
  EFI_STRING      Results = reinterpret_cast<EFI_STRING> (1);

  EXPECT_EQ (Protocol->GetAltConfig (Protocol, Text.data (), nullptr, nullptr, nullptr, &Id, &Results), EFI_NOT_FOUND);
  EXPECT_EQ (Results, nullptr);
  EXPECT_EQ (Protocol->GetAltConfig (Protocol, Text.data (), nullptr, nullptr, nullptr, &Id, nullptr),
             EFI_INVALID_PARAMETER);
}

//
// The block both conversions below read or fill.
//
constexpr std::array<UINT8, 6>  kBlock = { 0x11, 0x22, 0x33, 0x44, 0xA5, 0x0F };

TEST_F (HiiConfigRoutingTest, BlockToConfigAnswersEachElement) {
  // The first two elements are good and only the third is faulty. The request must then fail as a
  // whole, with no partial answer in Config and with Progress at the '&' before the faulty
  // element.
  std::u16string  Request  = WithHeader (u"&OFFSET=0&WIDTH=2&OFFSET=0004&WIDTH=2&offset=1&WIDTH=1");
  EFI_STRING      Config   = nullptr;
  EFI_STRING      Progress = nullptr;

  //
  // Element names are upper case: "offset" is no element.
  //
  EXPECT_EQ (Protocol->BlockToConfig (Protocol, Request.data (), kBlock.data (), kBlock.size (), &Config, &Progress),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Config, nullptr);
  EXPECT_EQ (Progress - Request.data (), static_cast<ptrdiff_t> (Request.find (u"&offset")));

  // A value is written as one number, highest byte first, while the block holds the lowest byte
  // first: offset 0 width 2 reads 11 22 and gives 2211, offset 4 width 2 reads A5 0F and gives
  // 0fa5. The request's own spelling is kept (0004 stays 0004), and elements may come in any
  // order, here 3 after 4.
  Request = WithHeader (u"&OFFSET=0&WIDTH=2&OFFSET=0004&WIDTH=2&OFFSET=3&WIDTH=1");
  ASSERT_EQ (Protocol->BlockToConfig (Protocol, Request.data (), kBlock.data (), kBlock.size (), &Config, &Progress),
             EFI_SUCCESS);
  EXPECT_EQ (Progress, Request.data () + Request.size ());
  EXPECT_EQ (TakePoolText (Config),
             WithHeader (u"&OFFSET=0&WIDTH=2&VALUE=2211&OFFSET=0004&WIDTH=2&VALUE=0fa5&OFFSET=3&WIDTH=1&VALUE=44"));

  // A header without elements is a valid request, and the answer is the header alone.
  Request = WithHeader (u"");
  ASSERT_EQ (Protocol->BlockToConfig (Protocol, Request.data (), kBlock.data (), kBlock.size (), &Config, &Progress),
             EFI_SUCCESS);
  EXPECT_EQ (TakePoolText (Config), Request);
}

// One faulty string for either conversion. Progress is looked up with find, which gives the first
// match, so the text must be long enough to single out the faulty element: "&OFFSET=F" skips a
// good "&OFFSET=0" before it.
struct BLOCK_FAULT {
  const char16_t    *Elements;      // after the header
  EFI_STATUS        Status;
  const char16_t    *Progress;      // where Progress points, found in the elements
};

// The first case is well formed but needs bytes 4 to 6 of a six-byte block, hence the device
// error; the others are invalid parameters. In the second, offset plus width wraps round to 1 in
// 64 bits, so a plain comparison of the sum with the block size would let it through. A VALUE
// element or a second storage header has no place in a request.
constexpr BLOCK_FAULT  kBlockToConfigFaults[] = {
  { u"&OFFSET=4&WIDTH=3", EFI_DEVICE_ERROR, u"&OFFSET=4" },
  { u"&OFFSET=0&WIDTH=1&OFFSET=FFFFFFFFFFFFFFFF&WIDTH=2", EFI_INVALID_PARAMETER, u"&OFFSET=F" },
  { u"&OFFSET=0&WIDTH=0", EFI_INVALID_PARAMETER, u"&OFFSET=0" },
  { u"&OFFSET=&WIDTH=1", EFI_INVALID_PARAMETER, u"&OFFSET=" },
  { u"&OFFSET=1", EFI_INVALID_PARAMETER, u"&OFFSET=1" },
  { u"&OFFSET=0&WIDTH=1&Label", EFI_INVALID_PARAMETER, u"&Label" },
  { u"&OFFSET=0&WIDTH=1&VALUE=00", EFI_INVALID_PARAMETER, u"&VALUE" },
  { u"&OFFSET=0&WIDTH=1&GUID=0123456789abcdef0123456789ABCDEF&NAME=&PATH=", EFI_INVALID_PARAMETER, u"&GUID" },
};

TEST_F (HiiConfigRoutingTest, BlockToConfigFaults) {
  for (const BLOCK_FAULT &Fault : kBlockToConfigFaults) {
    std::u16string  Request  = WithHeader (Fault.Elements);
    EFI_STRING      Config   = nullptr;
    EFI_STRING      Progress = nullptr;

    SCOPED_TRACE (testing::Message () << "case " << (&Fault - kBlockToConfigFaults));
    EXPECT_EQ (Protocol->BlockToConfig (Protocol, Request.data (), kBlock.data (), kBlock.size (), &Config, &Progress),
               Fault.Status);
    EXPECT_EQ (Config, nullptr);
    EXPECT_EQ (Progress - Request.data (), static_cast<ptrdiff_t> (Request.find (Fault.Progress)));
  }

  // Without a header even good elements are refused, and Progress stays at the start of the
  // string.
  std::u16string  NoHeader = u"&OFFSET=0&WIDTH=1";
  EFI_STRING      Config   = nullptr;
  EFI_STRING      Progress = nullptr;
  EXPECT_EQ (Protocol->BlockToConfig (Protocol, NoHeader.data (), kBlock.data (), kBlock.size (), &Config, &Progress),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Progress, NoHeader.data ());
}

TEST_F (HiiConfigRoutingTest, ConfigToBlockWritesEachElement) {
  // The second value has fewer digits than its width needs and is filled up with zero bytes: A5 in
  // width 3 is written as A5 00 00. The single digit f gives 0F.
  std::u16string        Response = WithHeader (u"&OFFSET=0&WIDTH=2&VALUE=2211&OFFSET=2&WIDTH=3&VALUE=A5"
                                               u"&OFFSET=5&WIDTH=1&VALUE=f");
  std::array<UINT8, 8>  Block;
  UINTN                 Size     = 2;
  EFI_STRING            Progress = nullptr;

  // The fill value appears in none of the elements, so bytes that the conversion must leave alone
  // can be told from the zeros it writes.
  Block.fill (0xEE);
  // The first element alone would fit into two bytes, but Block[0] must still hold the fill value:
  // nothing is written until the whole response is known to fit. The size asked for is 6, the last
  // offset 5 plus 1.
  EXPECT_EQ (Protocol->ConfigToBlock (Protocol, Response.data (), Block.data (), &Size, &Progress), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 6u);
  EXPECT_EQ (Block[0], 0xEE);

  //
  // Only the size is asked for.
  //
  Size = 0;
  EXPECT_EQ (Protocol->ConfigToBlock (Protocol, Response.data (), nullptr, &Size, &Progress), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, 6u);

  Size = Block.size ();
  ASSERT_EQ (Protocol->ConfigToBlock (Protocol, Response.data (), Block.data (), &Size, &Progress), EFI_SUCCESS);
  EXPECT_EQ (Progress, Response.data () + Response.size ());
  // On success Size is an index, 5, where the too-small answer above gave a byte count, 6. Callers
  // must not mix the two.
  EXPECT_EQ (Size, 5u);    // the largest index written
  EXPECT_EQ (Block, (std::array<UINT8, 8> { 0x11, 0x22, 0xA5, 0x00, 0x00, 0x0F, 0xEE, 0xEE }));
}

TEST_F (HiiConfigRoutingTest, ConfigToBlockStopsAtTheNextStorage) {
  // The insert applies to the second string only, because a member call binds tighter than the
  // plus; it supplies the '&' between the two storages.
  std::u16string        Response = WithHeader (u"&OFFSET=1&WIDTH=1&VALUE=7a") + WithHeader (u"&OFFSET=0&WIDTH=1&VALUE=01")
                                   .insert (0, u"&");
  std::array<UINT8, 2>  Block    = {};
  UINTN                 Size     = Block.size ();
  EFI_STRING            Progress = nullptr;

  ASSERT_EQ (Protocol->ConfigToBlock (Protocol, Response.data (), Block.data (), &Size, &Progress), EFI_SUCCESS);
  EXPECT_EQ (Progress - Response.data (), static_cast<ptrdiff_t> (Response.find (u"&GUID")));
  // Byte 0 stays zero: the second storage's value 01 must not reach the block, though the call
  // succeeds and Progress shows where the rest begins.
  EXPECT_EQ (Block, (std::array<UINT8, 2> { 0x00, 0x7A }));
}

// 123 has more digits than one byte holds, an empty value has none, and g is no hex digit. In the
// third case the first element is good and the second lacks its VALUE, so Progress must move on to
// the second.
constexpr BLOCK_FAULT  kConfigToBlockFaults[] = {
  { u"&OFFSET=0&WIDTH=1&VALUE=123", EFI_INVALID_PARAMETER, u"&OFFSET=0" },
  { u"&OFFSET=0&WIDTH=1&VALUE=", EFI_INVALID_PARAMETER, u"&OFFSET=0" },
  { u"&OFFSET=0&WIDTH=1&VALUE=01&OFFSET=1&WIDTH=1", EFI_INVALID_PARAMETER, u"&OFFSET=1" },
  { u"&OFFSET=0&WIDTH=1&VALUE=0g", EFI_INVALID_PARAMETER, u"&OFFSET=0" },
};

TEST_F (HiiConfigRoutingTest, ConfigToBlockFaults) {
  for (const BLOCK_FAULT &Fault : kConfigToBlockFaults) {
    std::u16string        Response = WithHeader (Fault.Elements);
    std::array<UINT8, 4>  Block    = {};
    UINTN                 Size     = Block.size ();
    EFI_STRING            Progress = nullptr;

    SCOPED_TRACE (testing::Message () << "case " << (&Fault - kConfigToBlockFaults));
    EXPECT_EQ (Protocol->ConfigToBlock (Protocol, Response.data (), Block.data (), &Size, &Progress), Fault.Status);
    EXPECT_EQ (Progress - Response.data (), static_cast<ptrdiff_t> (Response.find (Fault.Progress)));
    // The block must be untouched after a fault. The third case is the telling one: its good first
    // element would leave 01 in byte 0 if elements were written before the whole string was
    // checked.
    EXPECT_EQ (Block, (std::array<UINT8, 4> {}));
  }
}

} // namespace
