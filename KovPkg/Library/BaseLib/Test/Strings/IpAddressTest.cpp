/** @file
  Text to IPv4 and IPv6 addresses: tables of accepted and refused forms,
  the address left unchanged by a failure, and generated texts checked
  against the host C library's inet_pton.

  The grammar agrees with inet_pton except where it means to differ:
  - a prefix length ("/24", "/64") may follow the address;
  - IPv4 fields may carry leading zeros, read as decimal ("010" is 10,
    never octal), which inet_pton refuses;
  - an IPv6 address may not end in an embedded IPv4 address
    ("::ffff:1.2.3.4"), which inet_pton accepts.
**/

#include <Library/BaseLib.h>

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FakeMachine.h"

namespace {

std::u16string
Wide (
  const std::string  &Text
  )
{
  // Each char is widened by itself, which is correct for ASCII only; the texts in these tests keep
  // to that.
  return std::u16string (Text.begin (), Text.end ());
}

CONST CHAR16 *
MisalignedText ()
{
  // The alignment makes Bytes + 1 a certain odd address, and static storage keeps the pointer
  // valid after the return.
  alignas (8) static UINT8  Bytes[8] = {};

  return reinterpret_cast<CONST CHAR16 *>(Bytes + 1);
}

//
// Both parsers on one text: whether each accepts it, and the bytes.
//
struct PARSE_RESULT {
  bool                       Accepted;
  // An IPv4 result fills only the first four bytes and leaves the others zero.
  std::array<UINT8, 16>      Bytes;

  // Equality covers the bytes of refused texts too, so both ParseWith and HostParse must leave
  // them zero after a refusal.
  bool operator== (const PARSE_RESULT &) const = default;
};

// The parser is a template argument, so one body serves both address families and applies the
// unchanged-on-failure check to every text that any test parses.
template <typename ADDRESS, RETURN_STATUS (*Parse)(CONST CHAR16 *, ADDRESS *)>
PARSE_RESULT
ParseWith (
  const std::string  &Text
  )
{
  std::u16string  WideText = Wide (Text);
  ADDRESS         Address;
  ADDRESS         Before;
  PARSE_RESULT    Result{};

  // The fill pattern makes a partial write visible: a parser that stored fields as it read them
  // would alter some of these bytes before refusing the text.
  std::memset (&Address, 0xEE, sizeof (Address));
  Before          = Address;
  // Every status other than success counts as a refusal here; which error is returned is checked
  // only in the constraint tests.
  Result.Accepted = Parse (WideText.c_str (), &Address) == RETURN_SUCCESS;
  if (Result.Accepted) {
    std::memcpy (Result.Bytes.data (), Address.Addr, sizeof (Address.Addr));
  } else {
    EXPECT_EQ (0, std::memcmp (&Address, &Before, sizeof (Address))) << "changed by a failure: " << Text;
  }

  return Result;
}

constexpr auto  ParseIpv4 = ParseWith<IPv4_ADDRESS, StrToIpv4Address>;
constexpr auto  ParseIpv6 = ParseWith<IPv6_ADDRESS, StrToIpv6Address>;

PARSE_RESULT
HostParse (
  int                Family,
  const std::string  &Text
  )
{
  PARSE_RESULT  Result{};

  // inet_pton answers 1 for a valid text, 0 for a malformed one and -1 for an unsupported family,
  // so the comparison with 1 is needed: -1 would otherwise count as true.
  Result.Accepted = inet_pton (Family, Text.c_str (), Result.Bytes.data ()) == 1;
  if (!Result.Accepted) {
    // Whatever a failed call left in the buffer is cleared, so that two refusals compare equal.
    Result.Bytes = {};
  }

  return Result;
}

// The two oversized fields fail in different ways. The 23-digit one overflows the number reader,
// while 4294967297 is 2^32 + 1, which would pass as 1 if it were cut to 32 bits before the limit
// check.
TEST (Ipv4AddressTest, Forms) {
  struct {
    const char                *Text;
    bool                      Accepted;
    std::array<UINT8, 4>      Bytes;
  } const  kCases[] = {
    { "192.168.0.1",              true,  { 192, 168, 0, 1 }     },
    { "192.168.0.1/24",           true,  { 192, 168, 0, 1 }     },
    { "0.0.0.0",                  true,  { 0, 0, 0, 0 }         },
    { "255.255.255.255/32",       true,  { 255, 255, 255, 255 } },
    { "1.2.3.4/0",                true,  { 1, 2, 3, 4 }         },
    { "1.2.3.4/024",              true,  { 1, 2, 3, 4 }         },
    { "001.02.3.0000000000004",   true,  { 1, 2, 3, 4 }         },
    { "192.168.0.256",            false, {}                     },
    { "192.168.0",                false, {}                     },
    { "192.168.0.1 ",             false, {}                     },
    { "1.2.3.4/33",               false, {}                     },
    { "",                         false, {}                     },
    { "1.2.3.4.5",                false, {}                     },
    { "1..2.3",                   false, {}                     },
    { "1.2.3.",                   false, {}                     },
    { " 1.2.3.4",                 false, {}                     },
    { "1. 2.3.4",                 false, {}                     },
    { "1.2.3.4/",                 false, {}                     },
    { "1.2.3.4/ 24",              false, {}                     },
    { "1.2.3.4/x",                false, {}                     },
    { "1.2.3.4/24/1",             false, {}                     },
    { "1.2.3.4 /24",              false, {}                     },
    { "1.2.3.-4",                 false, {}                     },
    { "1.2.3.4x",                 false, {}                     },
    { "a.b.c.d",                  false, {}                     },
    { "99999999999999999999999.1.1.1", false, {}                },
    { "4294967297.1.1.1",         false, {}                     },
  };

  for (const auto &Case : kCases) {
    PARSE_RESULT  Result = ParseIpv4 (Case.Text);

    EXPECT_EQ (Result.Accepted, Case.Accepted) << Case.Text;
    // Refused rows carry no meaningful bytes, so only accepted ones are compared, and only over
    // the four bytes of an IPv4 address.
    if (Case.Accepted) {
      EXPECT_EQ (0, std::memcmp (Result.Bytes.data (), Case.Bytes.data (), 4)) << Case.Text;
    }
  }
}

TEST (Ipv4AddressTest, ConstraintsAndAssertions) {
  IPv4_ADDRESS  Address;

  // A null string has its lowest bit clear, so it passes the alignment assertion and reaches the
  // check that returns a status.
  EXPECT_EQ (StrToIpv4Address (nullptr, &Address), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrToIpv4Address (u"1.2.3.4", nullptr), RETURN_INVALID_PARAMETER);
  // The expected text holds the expanded value of BIT0 and has to match the asserted expression,
  // spacing included.
  EXPECT_ASSERTION (StrToIpv4Address (MisalignedText (), &Address), "((UINTN) String & 0x00000001) == 0");
}

//
// Removes leading zeros from every all-digit field, which inet_pton would
// refuse and the library reads as decimal.
//
std::string
WithoutLeadingZeros (
  const std::string  &Text
  )
{
  std::string  Result;
  size_t       Start = 0;

  for (;;) {
    size_t       Dot   = Text.find ('.', Start);
    std::string  Field = Text.substr (Start, (Dot == std::string::npos) ? std::string::npos : Dot - Start);
    // Fields such as " 1" or "1x" are left as they are, so that inet_pton also sees the malformed
    // text. Ruling out empty fields keeps the size() - 1 below from wrapping.
    bool         AllDigits = !Field.empty () && Field.find_first_not_of ("0123456789") == std::string::npos;

    if (AllDigits) {
      // The minimum keeps one digit when the field is all zeros: "0000" finds no other character,
      // so 3 characters go and "0" remains. For "001" the first other digit is at 2, which leaves
      // "1".
      Field.erase (0, std::min (Field.find_first_not_of ('0'), Field.size () - 1));
    }

    Result += Field;
    // The last field is appended before this test, so a trailing dot survives: "1." yields "1",
    // the dot, and then an empty field.
    if (Dot == std::string::npos) {
      return Result;
    }

    Result += '.';
    Start   = Dot + 1;
  }
}

TEST (Ipv4AddressTest, AgreesWithInetPton) {
  // The order matters: the first nine are plain numbers from 0 to 255, and the generator takes its
  // valid fields from exactly those. A new entry belongs after them unless the 9 below changes
  // too.
  const char * const  kFields[] = {
    "0", "1", "9", "10", "99", "100", "199", "249", "255", "256", "300", "999",
    "01", "001", "0000", "0255", "", " 1", "1 ", "a", "-1", "4294967297", "1x"
  };
  // The fixed seed produces the same texts on every run, so a failure can be repeated.
  std::mt19937  Random (4242);
  unsigned      Accepted = 0;

  for (int Round = 0; Round < 4000; Round++) {
    std::string  Text;
    int          Fields = 3 + (int)(Random () % 3);      // 3 to 5
    bool         Valid  = (Random () % 2) == 0;

    for (int Index = 0; Index < Fields; Index++) {
      if (Index > 0) {
        Text += '.';
      }

      //
      // Half of the texts use only fields that can be valid, so that many
      // are addresses.
      //
      Text += Valid ? kFields[Random () % 9] : kFields[Random () % ARRAY_SIZE (kFields)];
    }

    PARSE_RESULT  Ours = ParseIpv4 (Text);
    // Both the verdict and the bytes are compared. Only the host gets the text without leading
    // zeros; the library parses it as generated.
    EXPECT_EQ (Ours, HostParse (AF_INET, WithoutLeadingZeros (Text))) << Text;
    Accepted += Ours.Accepted ? 1 : 0;

    //
    // A prefix length of at most 32 changes nothing; more is refused.
    //
    unsigned      Prefix = Random () % 40;
    // Prefixes run from 0 to 39, so both sides of the limit occur. A valid prefix must not rescue
    // a bad address either.
    PARSE_RESULT  WithPrefix = ParseIpv4 (Text + "/" + std::to_string (Prefix));
    EXPECT_EQ (WithPrefix.Accepted, Ours.Accepted && Prefix <= 32) << Text << "/" << Prefix;
    if (WithPrefix.Accepted) {
      EXPECT_EQ (WithPrefix, Ours) << Text << "/" << Prefix;
    }
  }

  // Two parsers that refused everything would also agree. About a third of the valid half has four
  // fields, some 660 texts in 4000 rounds, so 500 leaves a margin.
  EXPECT_GT (Accepted, 500U);
}

// "fe80::1:2" shows the placement: three groups make 6 bytes, "::" stood after byte 2, so the 4
// tail bytes move to 12 to 15 and the gap is zero. "::" must replace at least one group, hence
// seven groups with it are accepted and eight are refused. "00001::" fails on its digit count
// although its value would fit.
TEST (Ipv6AddressTest, Forms) {
  struct {
    const char                *Text;
    bool                      Accepted;
    std::array<UINT8, 16>     Bytes;
  } const  kCases[] = {
    { "::1",              true, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
    { "fe80::1:2",        true, { 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2 } },
    { "::",               true, {} },
    { "1:2:3:4:5:6:7:8",  true, { 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8 } },
    { "1::",              true, { 0, 1 } },
    { "1:2:3:4:5:6:7::",  true, { 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0 } },
    { "::2:3:4:5:6:7:8",  true, { 0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8 } },
    { "ABCD:ef01::9",     true, { 0xAB, 0xCD, 0xEF, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9 } },
    { "0001:0:0::",       true, { 0, 1 } },
    { "::1/128",          true, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
    { "fe80::/10",        true, { 0xFE, 0x80 } },
    { "1:2:3:4:5:6:7",    false, {} },
    { "1::2::3",          false, {} },
    { "12345::",          false, {} },
    { "00001::",          false, {} },
    { "1:2:3:4:5:6:7:8:9",  false, {} },
    { "1:2:3:4:5:6:7:8:9:a:b:c:d:e:f:10:11", false, {} },
    { "1:2:3:4:5:6:7:8::",  false, {} },
    { "1::2:3:4:5:6:7:8",   false, {} },
    { "::1:2:3:4:5:6:7:8",  false, {} },
    { "",                 false, {} },
    { ":",                false, {} },
    { ":1::",             false, {} },
    { "1:",               false, {} },
    { ":::",              false, {} },
    { "1:::2",            false, {} },
    { "::1/129",          false, {} },
    { "::1/",             false, {} },
    { "::g",              false, {} },
    { "0x12::",           false, {} },
    { " ::1",             false, {} },
    { "::1 ",             false, {} },
    { "1: 2::",           false, {} },
    { "::ffff:1.2.3.4",   false, {} },
    { "1::2/64/1",        false, {} },
  };

  for (const auto &Case : kCases) {
    PARSE_RESULT  Result = ParseIpv6 (Case.Text);

    EXPECT_EQ (Result.Accepted, Case.Accepted) << Case.Text;
    if (Case.Accepted) {
      // All sixteen bytes are compared; those that a row does not list are zero, so the gap left
      // by "::" is checked as well.
      EXPECT_EQ (Result.Bytes, Case.Bytes) << Case.Text;
    }
  }
}

TEST (Ipv6AddressTest, ConstraintsAndAssertions) {
  IPv6_ADDRESS  Address;

  EXPECT_EQ (StrToIpv6Address (nullptr, &Address), RETURN_INVALID_PARAMETER);
  EXPECT_EQ (StrToIpv6Address (u"::1", nullptr), RETURN_INVALID_PARAMETER);
  EXPECT_ASSERTION (StrToIpv6Address (MisalignedText (), &Address), "((UINTN) String & 0x00000001) == 0");
}

TEST (Ipv6AddressTest, AgreesWithInetPton) {
  // The first eight groups are well formed and the rest are not; the generator relies on this
  // order when it picks valid groups.
  const char * const  kGroups[] = {
    "0", "1", "a", "ff", "abc", "ABCD", "fFfF", "0000", "00001", "12345", "g1", "", "x1", " 1"
  };
  std::mt19937  Random (6161);
  unsigned      Accepted = 0;

  for (int Round = 0; Round < 6000; Round++) {
    int          Groups = 1 + (int)(Random () % 10);
    bool         Valid  = (Random () % 3) != 0;
    //
    // Zero, one or two places where "::" stands instead of ':' (place 0
    // before the first group, place Groups after the last).
    //
    int          Compress[2] = { -1, -1 };
    unsigned     Compressions = Random () % 3;
    for (unsigned Index = 0; Index < Compressions; Index++) {
      // Both places may come out equal, which yields a single "::". A place still at -1 never
      // matches in the loop below.
      Compress[Index] = (int)(Random () % (unsigned)(Groups + 1));
    }

    std::string  Text;
    for (int Place = 0; Place <= Groups; Place++) {
      // With three groups and place 1 chosen, the text becomes "a::b:c". The places at either end
      // add nothing unless "::" was drawn for them, so ordinary texts neither start nor end with a
      // colon.
      if ((Place == Compress[0]) || (Place == Compress[1])) {
        Text += "::";
      } else if ((Place > 0) && (Place < Groups)) {
        Text += ':';
      }

      if (Place < Groups) {
        // Well-formed groups alone do not make an address: the number of groups and of "::" still
        // decides, so this branch produces refusals too.
        Text += Valid ? kGroups[Random () % 8] : kGroups[Random () % ARRAY_SIZE (kGroups)];
      }
    }

    PARSE_RESULT  Ours = ParseIpv6 (Text);
    // The text goes to the host unchanged, as both sides allow leading zeros within four digits.
    // No group contains a dot, so the embedded IPv4 form, where the two differ, cannot arise.
    EXPECT_EQ (Ours, HostParse (AF_INET6, Text)) << Text;
    Accepted += Ours.Accepted ? 1 : 0;

    unsigned      Prefix     = Random () % 140;
    PARSE_RESULT  WithPrefix = ParseIpv6 (Text + "/" + std::to_string (Prefix));
    // Prefixes run from 0 to 139, which straddles the limit of 128.
    EXPECT_EQ (WithPrefix.Accepted, Ours.Accepted && Prefix <= 128) << Text << "/" << Prefix;
    if (WithPrefix.Accepted) {
      EXPECT_EQ (WithPrefix, Ours) << Text << "/" << Prefix;
    }
  }

  // Guards against agreement that comes from refusals alone.
  EXPECT_GT (Accepted, 500U);
}

TEST (IpAddressTest, IntentionalDifferencesFromInetPton) {
  struct {
    int            Family;
    const char     *Text;
    bool           OursAccepts;
  } const  kCases[] = {
    { AF_INET,  "1.2.3.4/24",      true  },
    { AF_INET,  "010.0.0.1",       true  },
    { AF_INET6, "::1/64",          true  },
    { AF_INET6, "::ffff:1.2.3.4",  false },
  };

  for (const auto &Case : kCases) {
    PARSE_RESULT  Ours = (Case.Family == AF_INET) ? ParseIpv4 (Case.Text) : ParseIpv6 (Case.Text);

    EXPECT_EQ (Ours.Accepted, Case.OursAccepts) << Case.Text;
    // The host must give the opposite verdict in each row. If inet_pton ever agreed, the row would
    // no longer be a difference and this would fail.
    EXPECT_NE (HostParse (Case.Family, Case.Text).Accepted, Case.OursAccepts) << Case.Text;
  }

  //
  // Leading zeros are decimal, not octal.
  //
  EXPECT_EQ (ParseIpv4 ("010.0.0.1").Bytes[0], 10);
}

} // namespace
