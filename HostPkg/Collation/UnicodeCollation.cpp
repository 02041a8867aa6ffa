/** @file
  The two protocol tables of the English collation.
**/

#include "CollationInternal.h"

namespace Kov::Host {

UnicodeCollation::UnicodeCollation ()
  : mIso639Languages{ 'e', 'n', 'g', 0 },
    mRfc4646Languages{ 'e', 'n', 0 }
{
  Original = {
    CollationStriColl,
    CollationMetaiMatch,
    CollationStrLwr,
    CollationStrUpr,
    CollationFatToStr,
    CollationStrToFat,
    mIso639Languages
  };
  Version2                    = Original;
  Version2.SupportedLanguages = mRfc4646Languages;
}

} // namespace Kov::Host
