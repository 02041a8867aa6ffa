/** @file
  The text of every status of the 'r' directive, and the hexadecimal form
  of the values beyond the tables.
**/

#include "PrintTestSupport.h"

#include <Library/PrintLib.h>

#include <string>

#include <gtest/gtest.h>

namespace {

using Kov::Test::HostText;

// Checks what the %r directive prints for status values, in the narrow and the wide formatter
// alike. A table pairs statuses with their expected words, and ExpectStatusText prints one status
// both ways, comparing the returned length as well as the buffer. One test walks the table; the
// other passes values that have no entry there and expects the low 32 bits as eight hexadecimal
// digits.
struct STATUS_TEXT_CASE {
  RETURN_STATUS    Status;
  const char       *Text;
};

// The words are compared character for character, so irregular forms count too, such as "Volume
// Corrupt" for RETURN_VOLUME_CORRUPTED or the small second word of "Time out".
const STATUS_TEXT_CASE  mStatusTexts[] = {
  { RETURN_SUCCESS,               "Success"                  },
  { RETURN_WARN_UNKNOWN_GLYPH,    "Warning Unknown Glyph"    },
  { RETURN_WARN_DELETE_FAILURE,   "Warning Delete Failure"   },
  { RETURN_WARN_WRITE_FAILURE,    "Warning Write Failure"    },
  { RETURN_WARN_BUFFER_TOO_SMALL, "Warning Buffer Too Small" },
  { RETURN_WARN_STALE_DATA,       "Warning Stale Data"       },
  { RETURN_LOAD_ERROR,            "Load Error"               },
  { RETURN_INVALID_PARAMETER,     "Invalid Parameter"        },
  { RETURN_UNSUPPORTED,           "Unsupported"              },
  { RETURN_BAD_BUFFER_SIZE,       "Bad Buffer Size"          },
  { RETURN_BUFFER_TOO_SMALL,      "Buffer Too Small"         },
  { RETURN_NOT_READY,             "Not Ready"                },
  { RETURN_DEVICE_ERROR,          "Device Error"             },
  { RETURN_WRITE_PROTECTED,       "Write Protected"          },
  { RETURN_OUT_OF_RESOURCES,      "Out of Resources"         },
  { RETURN_VOLUME_CORRUPTED,      "Volume Corrupt"           },
  { RETURN_VOLUME_FULL,           "Volume Full"              },
  { RETURN_NO_MEDIA,              "No Media"                 },
  { RETURN_MEDIA_CHANGED,         "Media changed"            },
  { RETURN_NOT_FOUND,             "Not Found"                },
  { RETURN_ACCESS_DENIED,         "Access Denied"            },
  { RETURN_NO_RESPONSE,           "No Response"              },
  { RETURN_NO_MAPPING,            "No mapping"               },
  { RETURN_TIMEOUT,               "Time out"                 },
  { RETURN_NOT_STARTED,           "Not started"              },
  { RETURN_ALREADY_STARTED,       "Already started"          },
  { RETURN_ABORTED,               "Aborted"                  },
  { RETURN_ICMP_ERROR,            "ICMP Error"               },
  { RETURN_TFTP_ERROR,            "TFTP Error"               },
  { RETURN_PROTOCOL_ERROR,        "Protocol Error"           },
  { RETURN_INCOMPATIBLE_VERSION,  "Incompatible Version"     },
  { RETURN_SECURITY_VIOLATION,    "Security Violation"       },
  { RETURN_CRC_ERROR,             "CRC Error"                },
  { RETURN_END_OF_MEDIA,          "End of Media"             },
  { ENCODE_ERROR (29),            "Reserved (29)"            },
  { ENCODE_ERROR (30),            "Reserved (30)"            },
  { RETURN_END_OF_FILE,           "End of File"              },
  { RETURN_INVALID_LANGUAGE,      "Invalid Language"         },
  { RETURN_COMPROMISED_DATA,      "Compromised Data"         },
};

void
ExpectStatusText (
  RETURN_STATUS      Status,
  const std::string  &Text
  )
{
  // The longest expected text, "Warning Buffer Too Small", has 24 characters, so 64 leave room for
  // the terminator and nothing is cut off.
  CHAR8   Narrow[64];
  CHAR16  Wide[64];

  SCOPED_TRACE (::testing::Message () << "status 0x" << std::hex << static_cast<UINT64>(Status));
  EXPECT_EQ (AsciiFormatToBuffer (Narrow, sizeof (Narrow), "%r", Status), Text.size ());
  EXPECT_EQ (std::string (Narrow), Text);
  // The size goes in as bytes but the result counts characters: "Success" must return 7 here just
  // as in the narrow call.
  EXPECT_EQ (WideFormatToBuffer (Wide, sizeof (Wide), u"%r", Status), Text.size ());
  EXPECT_EQ (std::u16string (Wide), Kov::Test::Widen (Text));
}

TEST (StatusText, EveryTableEntry) {
  for (const STATUS_TEXT_CASE &Case : mStatusTexts) {
    ExpectStatusText (Case.Status, Case.Text);
  }
}

TEST (StatusText, ValuesBeyondTheTablesPrintTheirLowBits) {
  // These lie just past the named codes or far beyond them, and ENCODE_ERROR (0) is an error bit
  // with no code.
  const RETURN_STATUS  Unknown[] = { ENCODE_WARNING (6), ENCODE_WARNING (0x12345678), ENCODE_ERROR (0), ENCODE_ERROR (34), ENCODE_ERROR (100) };

  for (RETURN_STATUS Status : Unknown) {
    // The cast drops the upper half of a 64-bit status and with it the error bit, so ENCODE_ERROR
    // (34) is expected as 00000022; a 32-bit status keeps the bit and gives 80000022.
    ExpectStatusText (Status, HostText ("%08llX", static_cast<UINT32>(Status)));
  }

  // A literal expectation, which does not depend on HostText or the host's printf.
  ExpectStatusText (ENCODE_WARNING (6), "00000006");
}

} // namespace
