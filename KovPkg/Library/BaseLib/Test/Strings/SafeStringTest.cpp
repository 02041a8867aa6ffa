/** @file
  Bounded copy and append: every constraint's status, the destination left
  untouched by a failure, overlap detection at its edges, and the alignment
  assertions.
**/

#include <Library/BaseLib.h>

#include <array>
#include <string>

#include "FakeMachine.h"

namespace {

enum class ROUTINE { Copy, CopyN, Append, AppendN };

constexpr UINTN   kBufferChars = 16;
constexpr CHAR16  kUnused      = u'#';

using BUFFER = std::array<CHAR16, kBufferChars>;

RETURN_STATUS
Call (
  ROUTINE       Routine,
  CHAR16        *Destination,
  UINTN         DestMax,
  CONST CHAR16  *Source,
  UINTN         Length
  )
{
  switch (Routine) {
    case ROUTINE::Copy:    return StrCpyS (Destination, DestMax, Source);
    case ROUTINE::CopyN:   return StrnCpyS (Destination, DestMax, Source, Length);
    case ROUTINE::Append:  return StrCatS (Destination, DestMax, Source);
    case ROUTINE::AppendN: return StrnCatS (Destination, DestMax, Source, Length);
  }

  return RETURN_LOAD_ERROR;
}

//
// A destination holding Text followed by a terminator, the rest of the
// buffer marked so that a stray write shows.  A text of kBufferChars
// characters fills the buffer without a terminator.
//
BUFFER
MakeDestination (
  std::u16string_view  Text
  )
{
  BUFFER  Buffer;

  Buffer.fill (kUnused);
  std::copy (Text.begin (), Text.end (), Buffer.begin ());
  if (Text.size () < kBufferChars) {
    Buffer[Text.size ()] = u'\0';
  }

  return Buffer;
}

struct COPY_CASE {
  ROUTINE                Routine;
  std::u16string_view    Initial;
  UINTN                  DestMax;
  CONST CHAR16           *Source;
  UINTN                  Length;
  RETURN_STATUS          Status;
  std::u16string_view    Result;     // destination text on success
};

TEST (SafeStringTest, CopyAndAppendConstraints) {
  const COPY_CASE  kCases[] = {
    // Copy: a buffer of exactly StrLen (Source) characters is too small.
    { ROUTINE::Copy,    u"old",  3,             u"abc",    0,             RETURN_BUFFER_TOO_SMALL,  u""        },
    { ROUTINE::Copy,    u"old",  4,             u"abc",    0,             RETURN_SUCCESS,           u"abc"     },
    { ROUTINE::Copy,    u"old",  8,             u"",       0,             RETURN_SUCCESS,           u""        },
    { ROUTINE::Copy,    u"old",  0,             u"abc",    0,             RETURN_INVALID_PARAMETER, u""        },
    { ROUTINE::Copy,    u"old",  RSIZE_MAX + 1, u"abc",    0,             RETURN_INVALID_PARAMETER, u""        },
    // Copy at most Length characters.
    { ROUTINE::CopyN,   u"old",  4,             u"abcdef", 3,             RETURN_SUCCESS,           u"abc"     },
    { ROUTINE::CopyN,   u"old",  4,             u"abcdef", 4,             RETURN_BUFFER_TOO_SMALL,  u""        },
    { ROUTINE::CopyN,   u"old",  8,             u"abc",    10,            RETURN_SUCCESS,           u"abc"     },
    { ROUTINE::CopyN,   u"old",  8,             u"abc",    0,             RETURN_SUCCESS,           u""        },
    { ROUTINE::CopyN,   u"old",  8,             u"abc",    RSIZE_MAX + 1, RETURN_INVALID_PARAMETER, u""        },
    { ROUTINE::CopyN,   u"old",  0,             u"abc",    1,             RETURN_INVALID_PARAMETER, u""        },
    // Append after the current end.
    { ROUTINE::Append,  u"ab",   5,             u"cd",     0,             RETURN_SUCCESS,           u"abcd"    },
    { ROUTINE::Append,  u"ab",   4,             u"cd",     0,             RETURN_BUFFER_TOO_SMALL,  u""        },
    { ROUTINE::Append,  u"",     3,             u"cd",     0,             RETURN_SUCCESS,           u"cd"      },
    { ROUTINE::Append,  u"abcd", 4,             u"",       0,             RETURN_BAD_BUFFER_SIZE,   u""        },
    { ROUTINE::Append,  u"ab",   0,             u"cd",     0,             RETURN_INVALID_PARAMETER, u""        },
    { ROUTINE::Append,  u"ab",   RSIZE_MAX + 1, u"cd",     0,             RETURN_INVALID_PARAMETER, u""        },
    // Append at most Length characters.
    { ROUTINE::AppendN, u"ab",   5,             u"cdef",   2,             RETURN_SUCCESS,           u"abcd"    },
    { ROUTINE::AppendN, u"ab",   5,             u"cdef",   3,             RETURN_BUFFER_TOO_SMALL,  u""        },
    { ROUTINE::AppendN, u"ab",   8,             u"cd",     100,           RETURN_SUCCESS,           u"abcd"    },
    { ROUTINE::AppendN, u"ab",   8,             u"cd",     0,             RETURN_SUCCESS,           u"ab"      },
    { ROUTINE::AppendN, u"abcd", 4,             u"e",      1,             RETURN_BAD_BUFFER_SIZE,   u""        },
    { ROUTINE::AppendN, u"ab",   8,             u"cd",     RSIZE_MAX + 1, RETURN_INVALID_PARAMETER, u""        },
  };

  for (const auto &Case : kCases) {
    SCOPED_TRACE (testing::Message () << "row " << (&Case - kCases));
    BUFFER  Destination = MakeDestination (Case.Initial);
    BUFFER  Before      = Destination;

    EXPECT_EQ (Call (Case.Routine, Destination.data (), Case.DestMax, Case.Source, Case.Length), Case.Status);
    if (Case.Status == RETURN_SUCCESS) {
      EXPECT_EQ (std::u16string_view (Destination.data ()), Case.Result);
      //
      // Nothing beyond the new terminator is written.
      //
      for (UINTN Index = Case.Result.size () + 1; Index < kBufferChars; Index++) {
        EXPECT_EQ (Destination[Index], Before[Index]) << "index " << Index;
      }
    } else {
      EXPECT_EQ (Destination, Before);
    }
  }

  //
  // The failures above are reported at verbose level, which the debug mask
  // filters out: nothing reaches the debug port.
  //
  EXPECT_EQ (Kov::Test::Machine ().DebugLog (), "");
}

TEST (SafeStringTest, NullPointersAreInvalidParameters) {
  for (ROUTINE Routine : { ROUTINE::Copy, ROUTINE::CopyN, ROUTINE::Append, ROUTINE::AppendN }) {
    BUFFER  Destination = MakeDestination (u"ab");
    BUFFER  Before      = Destination;

    EXPECT_EQ (Call (Routine, nullptr, 8, u"cd", 2), RETURN_INVALID_PARAMETER);
    EXPECT_EQ (Call (Routine, Destination.data (), 8, nullptr, 2), RETURN_INVALID_PARAMETER);
    EXPECT_EQ (Destination, Before);
  }
}

TEST (SafeStringTest, OverlappingAreasAreRefused) {
  //
  // Offsets in characters within one buffer holding "abc" at 0 and "xy" at
  // 4.  The destination area is DestMax characters, the source area its
  // length plus the terminator.
  //
  struct {
    ROUTINE          Routine;
    UINTN            DestOffset;
    UINTN            DestMax;
    UINTN            SourceOffset;
    RETURN_STATUS    Status;
  } constexpr kCases[] = {
    { ROUTINE::Copy,    1, 8, 0, RETURN_ACCESS_DENIED },
    { ROUTINE::Copy,    0, 8, 1, RETURN_ACCESS_DENIED },
    { ROUTINE::Copy,    0, 4, 4, RETURN_SUCCESS       },     // areas touch, no overlap
    { ROUTINE::Copy,    0, 5, 4, RETURN_ACCESS_DENIED },
    { ROUTINE::Copy,    4, 4, 0, RETURN_SUCCESS       },     // source ends where destination starts
    { ROUTINE::Copy,    3, 4, 0, RETURN_ACCESS_DENIED },     // the terminator counts
    { ROUTINE::CopyN,   2, 8, 0, RETURN_ACCESS_DENIED },
    { ROUTINE::Append,  0, 8, 4, RETURN_ACCESS_DENIED },
    { ROUTINE::Append,  4, 8, 0, RETURN_SUCCESS       },
    { ROUTINE::AppendN, 0, 8, 1, RETURN_ACCESS_DENIED },
  };

  for (const auto &Case : kCases) {
    SCOPED_TRACE (testing::Message () << "row " << (&Case - kCases));
    BUFFER  Buffer;

    Buffer.fill (kUnused);
    std::copy_n (u"abc", 4, Buffer.begin ());
    std::copy_n (u"xy", 3, Buffer.begin () + 4);
    BUFFER  Before = Buffer;

    EXPECT_EQ (Call (Case.Routine, Buffer.data () + Case.DestOffset, Case.DestMax, Buffer.data () + Case.SourceOffset, 8), Case.Status);
    if (Case.Status != RETURN_SUCCESS) {
      EXPECT_EQ (Buffer, Before);
    }
  }
}

TEST (SafeStringTest, MisalignedPointersAssert) {
  alignas (8) UINT8  Bytes[16] = {};
  CHAR16             *Odd      = reinterpret_cast<CHAR16 *>(Bytes + 1);
  BUFFER             Destination = MakeDestination (u"");

  for (ROUTINE Routine : { ROUTINE::Copy, ROUTINE::CopyN, ROUTINE::Append, ROUTINE::AppendN }) {
    EXPECT_ASSERTION (Call (Routine, Odd, 4, u"a", 1), "((UINTN) Destination & 0x00000001) == 0");
    EXPECT_ASSERTION (Call (Routine, Destination.data (), 4, Odd, 1), "((UINTN) Source & 0x00000001) == 0");
  }
}

TEST (SafeStringTest, LongestAllowedDestination) {
  //
  // RSIZE_MAX itself is a valid size; the source fills all but the
  // terminator.
  //
  std::u16string  Source (RSIZE_MAX - 1, u's');
  std::u16string  Destination (RSIZE_MAX, u'#');

  EXPECT_EQ (StrCpyS (Destination.data (), RSIZE_MAX, Source.c_str ()), RETURN_SUCCESS);
  EXPECT_EQ (Destination.substr (0, RSIZE_MAX - 1), Source);
  EXPECT_EQ (Destination[RSIZE_MAX - 1], u'\0');
}

} // namespace
