/** @file
  The HII string members over registered string packages: reading in each
  language, the size probe, the errors, every block kind the database
  reads, adding and changing strings, and the language lists.
**/

#include "HiiTestFixture.h"

namespace {

using namespace Kov::Test;

// Each test gets a new fixture object and with it a newly registered list, so the tests that add
// or change strings don't affect the others.
class HiiStringTest : public HiiDatabaseFixture {
protected:
  // The initializer runs after the base class is constructed but before SetUp, so Register can use
  // only what the base has made by then. English comes first, and the language lists below depend
  // on that order.
  EFI_HII_HANDLE  Handle = Register (MakeList (kListGuid, { PackageOf (kEnglishBlob), PackageOf (kFrenchBlob) }));
};

TEST_F (HiiStringTest, StringsInEachLanguage) {
  struct Case {
    const char            *Language;
    EFI_STRING_ID         StringId;
    const char16_t        *Text;
  };

  // The same id gives a different text in each language. Sequences such as %E and %N come back as
  // stored, since the database does not expand them.
  const Case  Cases[] = {
    { "en-US", STR_LANGUAGE,     u"English" },
    { "en-US", STR_ENGLISH_ONLY, u"Only here" },
    { "en-US", STR_PROMPT,       u"%EShell> %N" },
    { "fr-FR", STR_LANGUAGE,     u"Fran\u00e7ais" },
    { "fr-FR", STR_PROMPT,       u"%EInterpr\u00e9teur> %N" },
    { "FR-fr", STR_GREETING,     u"Bonjour %s" },     // tags ignore case
  };

  for (const Case &Case : Cases) {
    EXPECT_EQ (Text (Handle, Case.Language, Case.StringId), Case.Text) << Case.Language << " " << Case.StringId;
  }
}

TEST_F (HiiStringTest, SizeProbeCountsBytesWithTheTerminator) {
  // Seven characters and the terminator, 8 * 2 = 16 bytes.
  const UINTN  Needed = sizeof (u"Goodbye");
  CHAR16       Buffer[32];
  UINTN        Size = 0;

  EXPECT_EQ (Strings->GetString (Strings, "en-US", Handle, STR_FAREWELL, nullptr, &Size, nullptr),
             EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, Needed);

  // At 15 bytes the text itself would fit but not its terminator. The call must refuse the whole
  // string and not cut it short, and it must put the needed 16 back into Size.
  Size = Needed - 1;
  std::fill (std::begin (Buffer), std::end (Buffer), u'#');
  EXPECT_EQ (Strings->GetString (Strings, "en-US", Handle, STR_FAREWELL, Buffer, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, Needed);
  EXPECT_EQ (Buffer[0], u'#') << "nothing is written to a buffer that is too small";

  Size = Needed;
  EXPECT_EQ (Strings->GetString (Strings, "en-US", Handle, STR_FAREWELL, Buffer, &Size, nullptr), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (Buffer), u"Goodbye");

  // Size goes in as the capacity, 64 bytes, and comes out as the 16 bytes used.
  Size = sizeof (Buffer);
  EXPECT_EQ (Strings->GetString (Strings, "en-US", Handle, STR_FAREWELL, Buffer, &Size, nullptr), EFI_SUCCESS);
  EXPECT_EQ (Size, Needed) << "the size used is reported";
}

TEST_F (HiiStringTest, FontInformationIsNeverHandedOut) {
  CHAR16         Buffer[32];
  UINTN          Size     = sizeof (Buffer);
  // A pointer that is not null to begin with, so the check below proves that GetString stored a
  // null and did not just leave the argument alone. It is never dereferenced.
  EFI_FONT_INFO  *Font    = reinterpret_cast<EFI_FONT_INFO *>(0x1234);

  EXPECT_EQ (Strings->GetString (Strings, "en-US", Handle, STR_FAREWELL, Buffer, &Size, &Font), EFI_SUCCESS);
  EXPECT_EQ (Font, nullptr);
}

TEST_F (HiiStringTest, ReadErrors) {
  struct Case {
    const char        *Name;
    const char        *Language;
    EFI_HII_HANDLE    List;
    EFI_STRING_ID     StringId;
    EFI_STATUS        Status;
  };

  // The status depends on where the id is known. STR_ENGLISH_ONLY exists in English, so asking for
  // it in French is a language error; 5 and 900 exist in no language, so they are not found. A
  // language that the list lacks is a language error even for a good id, and a removed list is not
  // found.
  const Case  Cases[] = {
    { "language the list lacks",         "de-DE", Handle,        STR_GREETING,     EFI_INVALID_LANGUAGE },
    { "shortened tag is another tag",    "en",    Handle,        STR_GREETING,     EFI_INVALID_LANGUAGE },
    { "string of another language only", "fr-FR", Handle,        STR_ENGLISH_ONLY, EFI_INVALID_LANGUAGE },
    { "string no language defines",      "en-US", Handle,        5,                EFI_NOT_FOUND },
    { "string past every package",       "fr-FR", Handle,        900,              EFI_NOT_FOUND },
    { "string id 0",                     "en-US", Handle,        0,                EFI_NOT_FOUND },
    { "list that was removed",           "en-US", StaleHandle (), STR_GREETING,    EFI_NOT_FOUND },
    { "no language",                     nullptr, Handle,        STR_GREETING,     EFI_INVALID_PARAMETER },
  };

  for (const Case &Case : Cases) {
    EXPECT_EQ (Fetch (Case.List, Case.Language, Case.StringId).Status, Case.Status) << Case.Name;
  }

  // A null buffer is a size probe only when Size is 0. With 4 it is a bad parameter, even though 4
  // bytes are also too few for the text.
  UINTN  Size = 4;
  EXPECT_EQ (Strings->GetString (Strings, "en-US", Handle, STR_GREETING, nullptr, nullptr, nullptr),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Strings->GetString (Strings, "en-US", Handle, STR_GREETING, nullptr, &Size, nullptr),
             EFI_INVALID_PARAMETER);
}

TEST_F (HiiStringTest, EveryBlockKindIsRead) {
  // This list has the same GUID as the fixture's and is registered beside it; the handle, not the
  // GUID, tells them apart.
  EFI_HII_HANDLE  German = Register (MakeList (kListGuid, { EveryBlockKind () }));

  struct Case {
    EFI_STRING_ID     StringId;
    const char16_t    *Text;      // null: not defined
  };

  // Id 4 repeats the text of id 1. The undefined ids are tested at the edges of their ranges: 5
  // and 304 enclose 300 ids, more than a one-byte count can hold, and an error of one in the skip
  // would move u"x" away from 305. Ids 307 and 308 form a short gap, and 310 lies past the last
  // string.
  const Case  Cases[] = {
    { 1, u"eins" }, { 2, u"zwei" }, { 3, u"drei" }, { 4, u"eins" }, { 5, nullptr }, { 304, nullptr },
    { 305, u"x" }, { 306, u"y" }, { 307, nullptr }, { 308, nullptr }, { 309, u"z" }, { 310, nullptr },
  };

  for (const Case &Case : Cases) {
    Fetched  Result = Fetch (German, "de-DE", Case.StringId);
    if (Case.Text == nullptr) {
      EXPECT_EQ (Result.Status, EFI_NOT_FOUND) << Case.StringId;
    } else {
      EXPECT_EQ (Result.Text, Case.Text) << Case.StringId;
    }
  }
}

// Ids belong to the list as a whole. The French package has no string at First, yet the second
// call must not reuse that id, or one id would stand for unrelated texts in the two languages.
TEST_F (HiiStringTest, NewStringTakesAnIdNewInEveryLanguage) {
  EFI_STRING_ID  First  = 0;
  EFI_STRING_ID  Second = 0;

  ASSERT_EQ (Strings->NewString (Strings, Handle, &First, "en-US", nullptr, u"New", nullptr), EFI_SUCCESS);
  ASSERT_EQ (Strings->NewString (Strings, Handle, &Second, "fr-FR", nullptr, u"Nouveau", nullptr), EFI_SUCCESS);

  EXPECT_EQ (First, STR_PROMPT + 1);
  EXPECT_EQ (Second, STR_PROMPT + 2) << "past the English string too";
  EXPECT_EQ (Text (Handle, "en-US", First), u"New");
  // The id is in use, but only in English, hence a language error and not EFI_NOT_FOUND.
  EXPECT_EQ (Fetch (Handle, "fr-FR", First).Status, EFI_INVALID_LANGUAGE);
  EXPECT_EQ (Text (Handle, "fr-FR", Second), u"Nouveau");
  EXPECT_EQ (Text (Handle, "en-US", STR_GREETING), u"Hello %s") << "the old strings stay";
}

// When no package has the language, NewString makes one and does not fail. The printable name is
// stored as a string too, so the call uses two ids: StringId for the text and the next one for the
// name.
TEST_F (HiiStringTest, NewStringInANewLanguageAddsAPackage) {
  EFI_STRING_ID  StringId = 0;
  CHAR8          Languages[64];
  UINTN          Size = sizeof (Languages);

  ASSERT_EQ (Strings->NewString (Strings, Handle, &StringId, "de-DE", u"Deutsch", u"Hallo", nullptr), EFI_SUCCESS);
  EXPECT_EQ (Text (Handle, "de-DE", StringId), u"Hallo");
  EXPECT_EQ (Text (Handle, "de-DE", StringId + 1), u"Deutsch") << "the printable name follows the string";

  ASSERT_EQ (Strings->GetLanguages (Strings, Handle, Languages, &Size), EFI_SUCCESS);
  // The new package goes to the end, so the order of the languages already listed does not change.
  EXPECT_STREQ (Languages, "en-US;fr-FR;de-DE");

  // The new package is exported and reads back the same.
  EFI_HII_HANDLE  Again = Register (Export (Handle));
  // Read through a second handle, so the text comes from the exported bytes and not from what the
  // first list holds in memory.
  EXPECT_EQ (Text (Again, "de-DE", StringId), u"Hallo");
  EXPECT_EQ (Text (Again, "en-US", STR_GREETING), u"Hello %s");
}

// Each call has a single fault, so each status has one cause. A string can be added to one
// language at a time, which rules out a tag list such as "de-DE;de-AT", and font information must
// be null.
TEST_F (HiiStringTest, NewStringErrors) {
  EFI_STRING_ID  StringId = 0;
  EFI_FONT_INFO  Font     = {};

  EXPECT_EQ (Strings->NewString (Strings, StaleHandle (), &StringId, "en-US", nullptr, u"x", nullptr), EFI_NOT_FOUND);
  EXPECT_EQ (Strings->NewString (Strings, Handle, nullptr, "en-US", nullptr, u"x", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Strings->NewString (Strings, Handle, &StringId, nullptr, nullptr, u"x", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Strings->NewString (Strings, Handle, &StringId, "", nullptr, u"x", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Strings->NewString (Strings, Handle, &StringId, "de-DE;de-AT", nullptr, u"x", nullptr),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Strings->NewString (Strings, Handle, &StringId, "en-US", nullptr, nullptr, nullptr),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Strings->NewString (Strings, Handle, &StringId, "en-US", nullptr, u"x", &Font), EFI_INVALID_PARAMETER);
  // None of the failed calls may write an id that the caller could take for a new string.
  EXPECT_EQ (StringId, 0);
}

TEST_F (HiiStringTest, NewStringFailsWhenTheIdsRunOut) {
  // String 0xFFFF, the last id there is, after a skip over all the others.
  Bytes           Blocks   = { 0x21, 0xFE, 0xFF, 0x14, 'A', 0, 0, 0, 0x00 };
  EFI_HII_HANDLE  Last     = Register (MakeList (kListGuid, { MakeStringPackage ("en-US", Blocks) }));
  EFI_STRING_ID   StringId = 0;

  EXPECT_EQ (Text (Last, "en-US", 0xFFFF), u"A");
  // The next id would be 0x10000, which a 16-bit EFI_STRING_ID cannot hold. Wrapped, it would be
  // 0, an id that no string may have, so the call must fail.
  EXPECT_EQ (Strings->NewString (Strings, Last, &StringId, "en-US", nullptr, u"x", nullptr), EFI_OUT_OF_RESOURCES);
}

// SetString needs an id that some language of the list defines, not necessarily the one being set.
// The first call replaces a French text; the second gives French a text for an id that only
// English had.
TEST_F (HiiStringTest, SetStringChangesOneLanguage) {
  ASSERT_EQ (Strings->SetString (Strings, Handle, STR_GREETING, "fr-FR", u"Salut %s", nullptr), EFI_SUCCESS);
  ASSERT_EQ (Strings->SetString (Strings, Handle, STR_ENGLISH_ONLY, "fr-FR", u"Ici aussi", nullptr), EFI_SUCCESS);

  EXPECT_EQ (Text (Handle, "fr-FR", STR_GREETING), u"Salut %s");
  EXPECT_EQ (Text (Handle, "en-US", STR_GREETING), u"Hello %s");
  EXPECT_EQ (Text (Handle, "fr-FR", STR_ENGLISH_ONLY), u"Ici aussi") << "an id of the list, new to this language";

  // The rewritten package is exported, and reads back the same.
  EFI_HII_HANDLE  Again = Register (Export (Handle));
  EXPECT_EQ (Text (Again, "fr-FR", STR_GREETING), u"Salut %s");
  EXPECT_EQ (Text (Again, "fr-FR", STR_ENGLISH_ONLY), u"Ici aussi");
  // STR_PROMPT is the highest id of the list, so if rewriting the package had shifted any id
  // before it, this text would no longer be found here.
  EXPECT_EQ (Text (Again, "fr-FR", STR_PROMPT), u"%EInterpr\u00e9teur> %N");
}

TEST_F (HiiStringTest, SetStringErrors) {
  EFI_FONT_INFO  Font = {};

  EXPECT_EQ (Strings->SetString (Strings, Handle, 5, "en-US", u"x", nullptr), EFI_NOT_FOUND);
  EXPECT_EQ (Strings->SetString (Strings, Handle, 0, "en-US", u"x", nullptr), EFI_NOT_FOUND);
  // A language that the list lacks is EFI_NOT_FOUND here, where GetString reports
  // EFI_INVALID_LANGUAGE and NewString adds a package.
  EXPECT_EQ (Strings->SetString (Strings, Handle, STR_GREETING, "de-DE", u"x", nullptr), EFI_NOT_FOUND);
  EXPECT_EQ (Strings->SetString (Strings, StaleHandle (), STR_GREETING, "en-US", u"x", nullptr), EFI_NOT_FOUND);
  EXPECT_EQ (Strings->SetString (Strings, Handle, STR_GREETING, nullptr, u"x", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Strings->SetString (Strings, Handle, STR_GREETING, "en-US", nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Strings->SetString (Strings, Handle, STR_GREETING, "en-US", u"x", &Font), EFI_INVALID_PARAMETER);
  // After all the refused calls the old text must still be there.
  EXPECT_EQ (Text (Handle, "en-US", STR_GREETING), u"Hello %s");
}

TEST_F (HiiStringTest, LanguagesOfAList) {
  // Exactly the room for "en-US;fr-FR" with its terminator: 5 + 1 + 5 + 1 = 12 bytes.
  CHAR8  Languages[12];
  UINTN  Size = 0;

  EXPECT_EQ (Strings->GetLanguages (Strings, Handle, nullptr, &Size), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, sizeof ("en-US;fr-FR"));
  // Size still holds the 12 from the probe, the usual order of the two calls.
  EXPECT_EQ (Strings->GetLanguages (Strings, Handle, Languages, &Size), EFI_SUCCESS);
  EXPECT_STREQ (Languages, "en-US;fr-FR");

  // A second package of a language already listed adds nothing.
  EFI_HII_HANDLE  Twice = Register (MakeList (kListGuid, { PackageOf (kFrenchBlob), PackageOf (kFrenchBlob) }));
  Size = sizeof (Languages);
  EXPECT_EQ (Strings->GetLanguages (Strings, Twice, Languages, &Size), EFI_SUCCESS);
  EXPECT_STREQ (Languages, "fr-FR");

  // As with GetString, a null buffer is accepted only with a size of 0.
  Size = 1;
  EXPECT_EQ (Strings->GetLanguages (Strings, Handle, nullptr, &Size), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Strings->GetLanguages (Strings, Handle, Languages, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Strings->GetLanguages (Strings, StaleHandle (), Languages, &Size), EFI_NOT_FOUND);
}

TEST_F (HiiStringTest, SecondaryLanguages) {
  // The first tag of a package is its primary language and those after it are the secondary ones.
  // The test reads only tags, so this package needs no strings.
  EFI_HII_HANDLE  English = Register (MakeList (kListGuid, { MakeStringPackage ("en-US;en-GB;en-AU", Bytes{ 0x00 }),
                                                             PackageOf (kFrenchBlob) }));
  CHAR8           Secondary[16];
  UINTN           Size = 0;

  EXPECT_EQ (Strings->GetSecondaryLanguages (Strings, English, "en-US", nullptr, &Size), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, sizeof ("en-GB;en-AU"));
  EXPECT_EQ (Strings->GetSecondaryLanguages (Strings, English, "en-US", Secondary, &Size), EFI_SUCCESS);
  EXPECT_STREQ (Secondary, "en-GB;en-AU");

  // Size is both the capacity and the result, so it is set again before the buffer is reused.
  Size = sizeof (Secondary);
  EXPECT_EQ (Strings->GetSecondaryLanguages (Strings, English, "fr-FR", Secondary, &Size), EFI_SUCCESS);
  // Having no secondary languages is a success with an empty string, which callers must tell apart
  // from an unknown language.
  EXPECT_STREQ (Secondary, "") << "a package with one language has no secondary ones";

  Size = sizeof (Secondary);
  EXPECT_EQ (Strings->GetLanguages (Strings, English, Secondary, &Size), EFI_SUCCESS);
  EXPECT_STREQ (Secondary, "en-US;fr-FR") << "the primary languages only";

  // Packages are looked up by their primary tag. "en-GB" is in the list, but only as a secondary
  // language, so it does not match.
  EXPECT_EQ (Strings->GetSecondaryLanguages (Strings, English, "en-GB", Secondary, &Size), EFI_INVALID_LANGUAGE);
  EXPECT_EQ (Strings->GetSecondaryLanguages (Strings, StaleHandle (), "en-US", Secondary, &Size), EFI_NOT_FOUND);
  EXPECT_EQ (Strings->GetSecondaryLanguages (Strings, English, nullptr, Secondary, &Size), EFI_INVALID_PARAMETER);
}

} // namespace
