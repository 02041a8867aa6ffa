/** @file
  Compiling readable dependency expressions.
**/

#include "Depex.h"

#include "FvError.h"

#include <Pi/PiDependency.h>

#include <algorithm>

namespace FirmwareVolume {

namespace {

//
// Parentheses and NOT nest the parser's recursion; the bound keeps a
// hostile description from exhausting the tool's stack.
//
constexpr unsigned  kMaxNesting = 256;

// Splits at white space and makes each parenthesis a word of its own, so "NOT(A)" gives "NOT",
// "(", "A" and ")". The words are views into Expression, which has to outlive them. No word is
// empty, which lets the parser use an empty view to mean the end.
std::vector<std::string_view>
SplitDepexWords (
  std::string_view  Expression
  )
{
  std::vector<std::string_view>  Words;
  size_t                         Index = 0;

  while (Index < Expression.size ()) {
    char  Character = Expression[Index];

    if (Character == ' ' || Character == '\t' || Character == '\r' || Character == '\n') {
      Index++;
    } else if (Character == '(' || Character == ')') {
      Words.push_back (Expression.substr (Index, 1));
      Index++;
    } else {
      size_t  End = Expression.find_first_of (" \t\r\n()", Index);

      if (End == std::string_view::npos) {
        End = Expression.size ();
      }

      Words.push_back (Expression.substr (Index, End - Index));
      Index = End;
    }
  }

  return Words;
}

// A recursive descent parser that emits stack code as it reads. Operands are emitted before their
// operator: "A AND NOT B" becomes PUSH A, PUSH B, NOT, AND, END. ParseOr calls ParseAnd, which
// calls ParseNot, so NOT binds tightest and OR loosest. The position, depth and code are never
// reset, so one object compiles one expression.
class DEPEX_COMPILER {
public:
  DEPEX_COMPILER (
    std::vector<std::string_view>  Words,
    const GUID_RESOLVER            &Resolve
    ) : mWords (std::move (Words)), mResolve (Resolve)
  {
  }

  std::vector<uint8_t>
  Compile ()
  {
    if (mWords.empty ()) {
      throw FvBuildError ("the dependency expression is empty");
    }

    ParseOr (0);
    // The parser stops at the first word that cannot continue the expression, such as the second
    // name in "A B" or a surplus ")".
    if (mNext != mWords.size ()) {
      throw FvBuildError ("unexpected '" + std::string (mWords[mNext]) + "' in the dependency expression");
    }

    mCode.push_back (EFI_DEP_END);
    return mCode;
  }

private:
  std::string_view
  Peek () const
  {
    return mNext < mWords.size () ? mWords[mNext] : std::string_view ();
  }

  // StackChange is the opcode's net effect on the evaluation stack: 1 for an operand, 0 for NOT,
  // -1 for AND and OR, which replace two values by one. Checking after every opcode catches the
  // peak, not just the final depth.
  void
  Emit (
    uint8_t  OpCode,
    int      StackChange
    )
  {
    mCode.push_back (OpCode);
    mDepth += StackChange;
    if (mDepth > EFI_DEP_PEI_STACK_DEPTH) {
      throw FvBuildError (
              "the dependency expression needs more than " + std::to_string (EFI_DEP_PEI_STACK_DEPTH) +
              " evaluation stack entries"
              );
    }
  }

  void
  ParseOr (
    unsigned  Nesting
    )
  {
    ParseAnd (Nesting);
    while (Peek () == "OR") {
      mNext++;
      ParseAnd (Nesting);
      // Emitting inside the loop groups to the left and keeps the stack low: "A OR B OR C" peaks
      // at 2 entries, while "A OR (B OR C)" needs 3.
      Emit (EFI_DEP_OR, -1);
    }
  }

  void
  ParseAnd (
    unsigned  Nesting
    )
  {
    ParseNot (Nesting);
    while (Peek () == "AND") {
      mNext++;
      ParseNot (Nesting);
      Emit (EFI_DEP_AND, -1);
    }
  }

  void
  ParseNot (
    unsigned  Nesting
    )
  {
    // Both kinds of recursion pass through here, so this one check bounds NOTs and parentheses
    // together. Level 256 is still accepted.
    if (Nesting > kMaxNesting) {
      throw FvBuildError ("the dependency expression nests too deeply");
    }

    if (Peek () == "NOT") {
      mNext++;
      ParseNot (Nesting + 1);
      Emit (EFI_DEP_NOT, 0);
      return;
    }

    ParsePrimary (Nesting);
  }

  void
  ParsePrimary (
    unsigned  Nesting
    )
  {
    std::string_view  Word = Peek ();

    if (Word.empty ()) {
      throw FvBuildError ("the dependency expression ends where an operand is expected");
    }

    mNext++;
    if (Word == "(") {
      // Parentheses emit no code; they only restart parsing at the loosest operator.
      ParseOr (Nesting + 1);
      if (Peek () != ")") {
        throw FvBuildError ("a '(' in the dependency expression is not closed");
      }

      mNext++;
    } else if (Word == "TRUE" || Word == "FALSE") {
      Emit (Word == "TRUE" ? EFI_DEP_TRUE : EFI_DEP_FALSE, 1);
    } else if (Word == "BEFORE" || Word == "AFTER" || Word == "SOR") {
      throw FvBuildError (std::string (Word) + " has no meaning in an early-phase dependency expression");
    } else if (Word == ")" || Word == "AND" || Word == "OR" || Word == "NOT") {
      // Without this branch a misplaced operator would be looked up as a GUID name. Keywords match
      // in upper case only, so "and" does reach the resolver.
      throw FvBuildError ("'" + std::string (Word) + "' where an operand is expected in the dependency expression");
    } else {
      std::optional<GUID_BYTES>  Guid = mResolve (Word);

      if (!Guid) {
        throw FvBuildError ("'" + std::string (Word) + "' in the dependency expression names no GUID");
      }

      // The GUID is the operand of PUSH and has to follow its opcode directly. Its bytes bypass
      // Emit because they do not change the stack depth.
      Emit (EFI_DEP_PUSH, 1);
      mCode.insert (mCode.end (), Guid->begin (), Guid->end ());
    }
  }

  std::vector<std::string_view>    mWords;
  // Held by reference, so the resolver must outlive the compiler object.
  const GUID_RESOLVER              &mResolve;
  size_t                           mNext = 0;
  int                              mDepth = 0;
  std::vector<uint8_t>             mCode;
};

} // namespace

std::vector<uint8_t>
CompileDepex (
  std::string_view     Expression,
  const GUID_RESOLVER  &Resolve
  )
{
  // The compiler lives only for this call, while Expression and Resolve are still valid. The
  // returned code holds copied bytes and refers to neither.
  DEPEX_COMPILER  Compiler (SplitDepexWords (Expression), Resolve);

  return Compiler.Compile ();
}

} // namespace FirmwareVolume
