/** @file
  Compile-time rewriting of assertion expression texts.

  Assertion messages quote the checked expression the way the firmware has
  always printed it, with a null pointer written "((void *) 0)".  In C++ NULL
  has to be nullptr, so the ASSERT macro passes its stringified expression
  through KOV_ASSERT_TEXT, which replaces every "nullptr" token with the
  traditional text; so does "__null", which the compiler's stddef.h uses for
  NULL when a standard header is included after Base.h (in host tests).  The
  rewrite happens entirely at compile time: each distinct expression becomes
  one constant character array.
**/

#ifndef KOV_ASSERT_TEXT_H_
#define KOV_ASSERT_TEXT_H_

namespace Kov {

template <unsigned long long N>
struct FixedText {
  char    Chars[N];

  consteval FixedText (const char (&Text)[N]) : Chars{} {
    for (unsigned long long Index = 0; Index < N; Index++) {
      Chars[Index] = Text[Index];
    }
  }

  consteval FixedText () : Chars{} {}
};

inline constexpr char kNullText[] = "((void *) 0)";

consteval bool IsIdentifierChar (char Character) {
  return (Character >= 'a' && Character <= 'z') || (Character >= 'A' && Character <= 'Z') ||
         (Character >= '0' && Character <= '9') || Character == '_';
}

// TRUE when the whole identifier Token starts at Index.
consteval bool TokenAt (const char *Text, unsigned long long Length, unsigned long long Index, const char *Token) {
  unsigned long long TokenLength = 0;
  while (Token[TokenLength] != '\0') {
    TokenLength++;
  }

  if (Index + TokenLength > Length) {
    return false;
  }

  for (unsigned long long Offset = 0; Offset < TokenLength; Offset++) {
    if (Text[Index + Offset] != Token[Offset]) {
      return false;
    }
  }

  bool BoundaryBefore = (Index == 0) || !IsIdentifierChar (Text[Index - 1]);
  bool BoundaryAfter  = (Index + TokenLength == Length) || !IsIdentifierChar (Text[Index + TokenLength]);
  return BoundaryBefore && BoundaryAfter;
}

// Length of the null-pointer token starting at Index, 0 when there is none.
consteval unsigned long long NullTokenLengthAt (const char *Text, unsigned long long Length, unsigned long long Index) {
  if (TokenAt (Text, Length, Index, "nullptr")) {
    return sizeof ("nullptr") - 1;
  }

  if (TokenAt (Text, Length, Index, "__null")) {
    return sizeof ("__null") - 1;
  }

  return 0;
}

// Size of the rewritten text, terminator included.
consteval unsigned long long RewrittenSize (const char *Text, unsigned long long Size) {
  unsigned long long Length = Size - 1;
  unsigned long long Result = 1;
  for (unsigned long long Index = 0; Index < Length;) {
    unsigned long long TokenLength = NullTokenLengthAt (Text, Length, Index);
    if (TokenLength != 0) {
      Result += sizeof (kNullText) - 1;
      Index  += TokenLength;
    } else {
      Result++;
      Index++;
    }
  }

  return Result;
}

template <FixedText Source>
consteval auto RewriteNullText () {
  constexpr unsigned long long Size = RewrittenSize (Source.Chars, sizeof (Source.Chars));
  FixedText<Size>              Result;
  unsigned long long           Out    = 0;
  unsigned long long           Length = sizeof (Source.Chars) - 1;
  for (unsigned long long Index = 0; Index < Length;) {
    unsigned long long TokenLength = NullTokenLengthAt (Source.Chars, Length, Index);
    if (TokenLength != 0) {
      for (unsigned long long Offset = 0; Offset < sizeof (kNullText) - 1; Offset++) {
        Result.Chars[Out++] = kNullText[Offset];
      }

      Index += TokenLength;
    } else {
      Result.Chars[Out++] = Source.Chars[Index++];
    }
  }

  Result.Chars[Out] = '\0';
  return Result;
}

template <FixedText Source>
inline constexpr auto kAssertText = RewriteNullText<Source> ();

} // namespace Kov

#define KOV_ASSERT_TEXT(Text)  (::Kov::kAssertText<::Kov::FixedText (Text)>.Chars)

#endif // KOV_ASSERT_TEXT_H_
