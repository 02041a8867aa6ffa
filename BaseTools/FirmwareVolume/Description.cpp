/** @file
  Parsing the readable description of a firmware volume.
**/

#include "Description.h"

#include "Depex.h"
#include "FvError.h"

#include <Pi/PiFirmwareFile.h>

#include <charconv>
#include <map>

namespace FirmwareVolume {

namespace {

// Turns the text of a volume description into a VOLUME_DESCRIPTION tree, or throws with the line
// at fault. ParseVolumeDescription hands the text to a DESCRIPTION_PARSER, which cuts it into
// lines, splits each into words and dispatches on the first word. Whether a file is open decides
// which statements are accepted, and a stack of open guided sections decides where a new section
// is attached. Statements take effect in order, so a GUID name must be given before its use.
// Checks that need several statements together, such as size against block size, run once after
// the last line.
struct FILE_TYPE_NAME {
  const char    *Name;
  uint8_t       Type;
};

// ParseFileStatement compares these names exactly, case included. They must stay distinct, since
// its search runs to the end of the table and keeps the last match.
constexpr FILE_TYPE_NAME  kFileTypeNames[] = {
  { "raw",                  EFI_FV_FILETYPE_RAW                   },
  { "freeform",             EFI_FV_FILETYPE_FREEFORM              },
  { "sec-core",             EFI_FV_FILETYPE_SECURITY_CORE         },
  { "pei-core",             EFI_FV_FILETYPE_PEI_CORE              },
  { "dxe-core",             EFI_FV_FILETYPE_DXE_CORE              },
  { "peim",                 EFI_FV_FILETYPE_PEIM                  },
  { "driver",               EFI_FV_FILETYPE_DRIVER                },
  { "combined-peim-driver", EFI_FV_FILETYPE_COMBINED_PEIM_DRIVER  },
  { "application",          EFI_FV_FILETYPE_APPLICATION           },
  { "fv-image",             EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE },
};

// A word that may follow the GUID of a guided statement, and the bit it sets; several words on one
// statement are ORed together.
struct GUIDED_FLAG_NAME {
  const char    *Name;
  uint16_t      Attribute;
};

constexpr GUIDED_FLAG_NAME  kGuidedFlagNames[] = {
  { "processing-required", EFI_GUIDED_SECTION_PROCESSING_REQUIRED },
  { "auth-status-valid",   EFI_GUIDED_SECTION_AUTH_STATUS_VALID   },
};

//
// A long line is a mistake or an attack; no statement needs more.
//
constexpr size_t  kMaxLineLength = 4096;

/// The words of one line: blanks separate them, a double-quoted string is
/// one word (kept with its quotes so that callers can tell it apart), and
/// '#' outside a string ends the line.
std::vector<std::string>
SplitLine (
  std::string_view  Line
  )
{
  std::vector<std::string>  Words;
  size_t                    Index = 0;

  while (Index < Line.size ()) {
    char  Character = Line[Index];

    if (Character == ' ' || Character == '\t' || Character == '\r') {
      Index++;
    } else if (Character == '#') {
      break;
    } else if (Character == '"') {
      size_t  End = Line.find ('"', Index + 1);

      if (End == std::string_view::npos) {
        throw FvBuildError ("a quoted string is not closed");
      }

      // The count takes in both quotes: for "AB" starting at index 3, End is 6 and four characters
      // are copied. There is no escape character, so a quoted string cannot contain a quote.
      Words.emplace_back (Line.substr (Index, End + 1 - Index));
      Index = End + 1;
    } else {
      // A bare word also stops at a quote or '#', so ab"c d"#x gives the words ab and "c d". The
      // current character is none of these stops, which puts End past Index and keeps the loop
      // advancing.
      size_t  End = Line.find_first_of (" \t\r#\"", Index);

      if (End == std::string_view::npos) {
        End = Line.size ();
      }

      Words.emplace_back (Line.substr (Index, End - Index));
      Index = End;
    }
  }

  return Words;
}

// Accepts a word only when the whole of it is an unsigned number: 0x1000 gives 4096, while 12k, -1
// and a value past 64 bits throw. The prefix is skipped by hand because std::from_chars does not
// take one in base 16.
uint64_t
ParseNumber (
  const std::string  &Word,
  const char         *What
  )
{
  uint64_t     Value = 0;
  const char   *First = Word.data ();
  const char   *Last  = Word.data () + Word.size ();
  int          Base   = 10;

  // Asking for more than two characters leaves a bare 0x to the decimal path, where the scan stops
  // at the x and the End test refuses it.
  if (Word.size () > 2 && Word[0] == '0' && (Word[1] == 'x' || Word[1] == 'X')) {
    First += 2;
    Base   = 16;
  }

  auto  [End, Error] = std::from_chars (First, Last, Value, Base);
  if (Error != std::errc () || End != Last || First == Last) {
    throw FvBuildError (std::string ("'") + Word + "' is not a number for " + What);
  }

  return Value;
}

/// The UTF-16 bytes of a user-interface name, NUL included.  Only
/// printable ASCII is taken: the names are module names, and anything else
/// would need an encoding the description does not state.
std::vector<uint8_t>
EncodeUserInterfaceName (
  const std::string  &Quoted
  )
{
  std::vector<uint8_t>  Bytes;

  if (Quoted.size () < 2 || Quoted.front () != '"' || Quoted.back () != '"') {
    throw FvBuildError ("ui takes a quoted name");
  }

  // The bounds leave out the two quotes. "AB" becomes 41 00 42 00 00 00, and an empty pair of
  // quotes yields just the terminator.
  for (size_t Index = 1; Index + 1 < Quoted.size (); Index++) {
    unsigned char  Character = static_cast<unsigned char> (Quoted[Index]);

    if (Character < 0x20 || Character > 0x7E) {
      throw FvBuildError ("ui names are printable ASCII");
    }

    Bytes.push_back (Character);
    Bytes.push_back (0);
  }

  Bytes.push_back (0);
  Bytes.push_back (0);
  return Bytes;
}

// Holds the state of one pass over one text. mGuided is empty whenever mFile is null, which lets
// ParseStatement choose the kind of statement by mFile alone. Parse moves the result out, so an
// object serves a single text.
class DESCRIPTION_PARSER {
public:
  VOLUME_DESCRIPTION
  Parse (
    std::string_view  Text
    )
  {
    size_t  Start = 0;

    // Start may equal the size, so empty text, or the end of text after a final newline, is
    // handled as one blank line. The last line sets Start to the size plus one, which ends the
    // loop.
    while (Start <= Text.size ()) {
      size_t  End = Text.find ('\n', Start);

      if (End == std::string_view::npos) {
        End = Text.size ();
      }

      // Counted before anything on the line can throw, because Line () supplies the number for the
      // error message.
      mLine++;
      if (End - Start > kMaxLineLength) {
        throw FvBuildError ("the line is longer than " + std::to_string (kMaxLineLength) + " characters");
      }

      std::vector<std::string>  Words = SplitLine (Text.substr (Start, End - Start));
      if (!Words.empty ()) {
        ParseStatement (Words);
      }

      Start = End + 1;
    }

    // An unclosed guided section is reported here as well, since its file cannot close before it
    // does.
    if (mFile != nullptr) {
      throw FvBuildError ("the file begun on line " + std::to_string (mFile->Line) + " has no 'end'");
    }

    // Errors raised from here carry the number of the last line, as they concern the volume and
    // not one statement.
    CheckVolume ();
    return std::move (mVolume);
  }

  unsigned
  Line () const
  {
    return mLine;
  }

private:
  // Tries the given names first, then the registry form. The order cannot change what a literal
  // GUID means, because the guid statement refuses a name that is itself in that form.
  std::optional<GUID_BYTES>
  Resolve (
    std::string_view  Word
    ) const
  {
    auto  Named = mGuidNames.find (std::string (Word));

    if (Named != mGuidNames.end ()) {
      return Named->second;
    }

    return ParseGuidText (Word);
  }

  GUID_BYTES
  RequireGuid (
    const std::string  &Word
    ) const
  {
    std::optional<GUID_BYTES>  Guid = Resolve (Word);

    if (!Guid) {
      throw FvBuildError ("'" + Word + "' is neither a GUID nor a GUID name given earlier");
    }

    return *Guid;
  }

  // Count includes the keyword: a statement with one argument passes 2, and the message says 1.
  static void
  RequireCount (
    const std::vector<std::string>  &Words,
    size_t                          Count
    )
  {
    if (Words.size () != Count) {
      throw FvBuildError ("'" + Words[0] + "' takes " + std::to_string (Count - 1) + " argument(s)");
    }
  }

  // The list that takes the next section: the children of the innermost open guided section, or
  // else the file's own list. A file must be open.
  std::vector<SECTION_DESCRIPTION> &
  CurrentSections ()
  {
    return mGuided.empty () ? mFile->Sections : mGuided.back ()->Children;
  }

  void
  ParseStatement (
    const std::vector<std::string>  &Words
    )
  {
    if (mFile == nullptr) {
      ParseVolumeStatement (Words);
    } else {
      ParseSectionStatement (Words);
    }
  }

  void
  ParseVolumeStatement (
    const std::vector<std::string>  &Words
    )
  {
    const std::string  &Keyword = Words[0];

    if (Keyword == "guid") {
      RequireCount (Words, 3);
      std::optional<GUID_BYTES>  Guid = ParseGuidText (Words[2]);
      if (!Guid || ParseGuidText (Words[1])) {
        throw FvBuildError ("guid takes a name and a GUID in registry form");
      }

      // emplace leaves an existing entry alone and reports false, so a name keeps one meaning
      // through the whole description.
      if (!mGuidNames.emplace (Words[1], *Guid).second) {
        throw FvBuildError ("the GUID name '" + Words[1] + "' is given twice");
      }
    } else if (Keyword == "base") {
      RequireCount (Words, 2);
      mVolume.Base = ParseNumber (Words[1], "base");
    } else if (Keyword == "size") {
      RequireCount (Words, 2);
      mVolume.Size = ParseNumber (Words[1], "size");
    } else if (Keyword == "block-size") {
      RequireCount (Words, 2);
      uint64_t  BlockSize = ParseNumber (Words[1], "block-size");
      // Tested on the 64-bit value, since the cast below would quietly turn 0x100001000 into
      // 0x1000.
      if (BlockSize == 0 || BlockSize > UINT32_MAX) {
        throw FvBuildError ("block-size must be between 1 and 0xFFFFFFFF");
      }

      mVolume.BlockSize = static_cast<uint32_t> (BlockSize);
    } else if (Keyword == "attributes") {
      RequireCount (Words, 2);
      uint64_t  Attributes = ParseNumber (Words[1], "attributes");
      if (Attributes > UINT32_MAX) {
        throw FvBuildError ("attributes are 32 bits");
      }

      mVolume.Attributes = static_cast<uint32_t> (Attributes);
    } else if (Keyword == "file-system") {
      RequireCount (Words, 2);
      if (Words[1] != "ffs2" && Words[1] != "ffs3") {
        throw FvBuildError ("file-system is ffs2 or ffs3");
      }

      mVolume.Ffs3 = Words[1] == "ffs3";
    } else if (Keyword == "name") {
      RequireCount (Words, 2);
      mVolume.VolumeName = RequireGuid (Words[1]);
    } else if (Keyword == "apriori") {
      // Repeated apriori statements append, so the order runs on across them. The files may be
      // described later, as nothing here looks them up.
      for (size_t Index = 1; Index < Words.size (); Index++) {
        mVolume.Apriori.push_back (RequireGuid (Words[Index]));
      }
    } else if (Keyword == "file") {
      ParseFileStatement (Words);
    } else {
      throw FvBuildError ("'" + Keyword + "' is not a volume statement");
    }
  }

  void
  ParseFileStatement (
    const std::vector<std::string>  &Words
    )
  {
    FILE_DESCRIPTION  File;

    if (Words.size () < 3) {
      throw FvBuildError ("file takes a GUID and a file type");
    }

    File.Name = RequireGuid (Words[1]);
    File.Line = mLine;

    const FILE_TYPE_NAME  *Type = nullptr;
    for (const FILE_TYPE_NAME &Candidate : kFileTypeNames) {
      if (Words[2] == Candidate.Name) {
        Type = &Candidate;
      }
    }

    if (Type == nullptr) {
      throw FvBuildError ("'" + Words[2] + "' is not a file type");
    }

    File.Type = Type->Type;
    for (size_t Index = 3; Index < Words.size (); Index++) {
      if (Words[Index] == "checksum") {
        File.DataChecksum = true;
      } else if (Words[Index] == "fixed") {
        File.Fixed = true;
      } else {
        throw FvBuildError ("'" + Words[Index] + "' is not a file attribute (checksum, fixed)");
      }
    }

    mVolume.Files.push_back (std::move (File));
    // The pointer into Files stays valid until 'end': no file statement is accepted while a file
    // is open, so the vector cannot grow under it.
    mFile = &mVolume.Files.back ();
  }

  void
  ParseSectionStatement (
    const std::vector<std::string>  &Words
    )
  {
    const std::string    &Keyword = Words[0];
    SECTION_DESCRIPTION  Section{};

    Section.Line = mLine;
    // One keyword closes both kinds of block. The innermost guided section goes first, and the
    // file closes once none is open.
    if (Keyword == "end") {
      RequireCount (Words, 1);
      if (mGuided.empty ()) {
        mFile = nullptr;
      } else {
        mGuided.pop_back ();
      }

      return;
    }

    if (Keyword == "pe32" || Keyword == "te" || Keyword == "raw" || Keyword == "fv-image") {
      RequireCount (Words, 2);
      Section.Kind = Keyword == "pe32" ? SECTION_KIND::Pe32
                   : Keyword == "te"   ? SECTION_KIND::Te
                   : Keyword == "raw"  ? SECTION_KIND::Raw
                   : SECTION_KIND::FirmwareVolumeImage;
      // Just the path is recorded; the parser itself opens no file.
      Section.Path = Words[1];
    } else if (Keyword == "raw-hex") {
      Section.Kind = SECTION_KIND::Raw;
      for (size_t Index = 1; Index < Words.size (); Index++) {
        // The added prefix makes ParseNumber read hexadecimal, so FF gives 255. The length test
        // below also refuses 00F, whose value would fit, while a single digit such as 7 passes as
        // 07.
        uint64_t  Byte = ParseNumber ("0x" + Words[Index], "raw-hex");
        if (Byte > 0xFF || Words[Index].size () > 2) {
          throw FvBuildError ("raw-hex takes bytes of two hex digits");
        }

        Section.Data.push_back (static_cast<uint8_t> (Byte));
      }
    } else if (Keyword == "depex") {
      std::string  Expression;
      // SplitLine has dropped the blanks and any comment, so the words are joined again with one
      // blank after each.
      for (size_t Index = 1; Index < Words.size (); Index++) {
        Expression += Words[Index] + " ";
      }

      Section.Kind = SECTION_KIND::PeiDepex;
      Section.Data = CompileDepex (Expression, [this] (std::string_view Word) { return Resolve (Word); });
    } else if (Keyword == "ui") {
      RequireCount (Words, 2);
      Section.Kind = SECTION_KIND::UserInterface;
      Section.Data = EncodeUserInterfaceName (Words[1]);
    } else if (Keyword == "guided") {
      // Returns before the common push below, because ParseGuidedStatement has to store the
      // section itself to learn its final address.
      ParseGuidedStatement (Words, Section);
      return;
    } else {
      throw FvBuildError ("'" + Keyword + "' is not a section statement");
    }

    CurrentSections ().push_back (std::move (Section));
  }

  void
  ParseGuidedStatement (
    const std::vector<std::string>  &Words,
    SECTION_DESCRIPTION             &Section
    )
  {
    if (Words.size () < 2) {
      throw FvBuildError ("guided takes a GUID");
    }

    //
    // Nested GUID-defined sections recurse in the builder; the bound keeps
    // a hostile description from exhausting its stack.
    //
    if (mGuided.size () >= 16) {
      // The stack counts the sections already open, so the sixteenth level is accepted and the
      // seventeenth refused.
      throw FvBuildError ("guided sections nest more than 16 deep");
    }

    Section.Kind = SECTION_KIND::GuidDefined;
    Section.Guid = RequireGuid (Words[1]);
    for (size_t Index = 2; Index < Words.size (); Index++) {
      const GUIDED_FLAG_NAME  *Flag = nullptr;
      for (const GUIDED_FLAG_NAME &Candidate : kGuidedFlagNames) {
        if (Words[Index] == Candidate.Name) {
          Flag = &Candidate;
        }
      }

      if (Flag == nullptr) {
        throw FvBuildError ("'" + Words[Index] + "' is not a guided attribute (processing-required, auth-status-valid)");
      }

      Section.GuidedAttributes |= Flag->Attribute;
    }

    std::vector<SECTION_DESCRIPTION>  &Sections = CurrentSections ();
    Sections.push_back (std::move (Section));
    // The address is taken after the move into the list and holds while the section is open: until
    // its 'end', new sections go into its Children or deeper, so the list containing it does not
    // grow. A sibling is pushed only after this pointer has been popped.
    mGuided.push_back (&Sections.back ());
  }

  void
  CheckVolume () const
  {
    // Zero is the unset default, and it must be refused before the remainder below divides by it.
    if (mVolume.BlockSize == 0) {
      throw FvBuildError ("the volume has no block-size");
    }

    if (mVolume.Size == 0 || mVolume.Size > kMaxVolumeSize) {
      throw FvBuildError ("the volume size must be between 1 and " + Hex (kMaxVolumeSize));
    }

    // Subtracting here avoids a sum that could wrap. With Size 0x1000 the limit is
    // 0xFFFFFFFFFFFFEFFF, so a Base of 0xFFFFFFFFFFFFF000 is refused: an end of exactly 2^64
    // counts as past the top.
    if (mVolume.Base > UINT64_MAX - mVolume.Size) {
      throw FvBuildError ("the volume at " + Hex (mVolume.Base) + " would end past the top of the address space");
    }

    // A size of 0x2800 with blocks of 0x1000 leaves 0x800 over and is refused.
    if (mVolume.Size % mVolume.BlockSize != 0) {
      throw FvBuildError ("the volume size " + Hex (mVolume.Size) + " is not a multiple of the block size " + Hex (mVolume.BlockSize));
    }
  }

  VOLUME_DESCRIPTION                     mVolume;
  std::map<std::string, GUID_BYTES>      mGuidNames;
  // The open file, pointing into mVolume.Files; null between files.
  FILE_DESCRIPTION                       *mFile = nullptr;
  // The open guided sections, outermost first. The pointers own nothing; the sections live in the
  // lists they were pushed to.
  std::vector<SECTION_DESCRIPTION *>     mGuided;
  unsigned                               mLine = 0;
};

} // namespace

VOLUME_DESCRIPTION
ParseVolumeDescription (
  std::string_view   Text,
  const std::string  &Source
  )
{
  // Declared outside the try block so that the handler can still ask it which line was reached.
  DESCRIPTION_PARSER  Parser;

  try {
    return Parser.Parse (Text);
  } catch (const FvBuildError &Error) {
    throw FvBuildError (Source + ":" + std::to_string (Parser.Line ()) + ": " + Error.what ());
  }
}

} // namespace FirmwareVolume
