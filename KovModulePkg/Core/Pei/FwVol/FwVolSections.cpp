/** @file
  The search of a file's sections, with the extraction of compressed and
  GUID-defined sections and the cache of what extraction produced.

  A section's length is checked against the bytes that hold it before it is
  used: a section shorter than its header (a zero size would never move the
  search on) or longer than its container is corrupt and ends the search.
**/

#include "FwVolInternal.h"

#include <Library/BaseMemoryLib.h>
#include <Library/BaseLib.h>
#include <Library/HobLib.h>
#include <Ppi/Decompress.h>
#include <Ppi/GuidedSectionExtraction.h>

namespace {

// Finds a numbered section of one type by walking a run of sections depth first. SearchSections
// starts the walk at nesting zero, and SearchSectionsNested calls itself on the content of each
// compressed or GUID-defined section it can open before it moves to the next sibling. That content
// comes from the section cache in the foundation's private data, from an extraction or
// decompression PPI, or straight from the section's own bytes. The levels share one *Remaining
// counter, so matches count in walk order whatever their depth, and authentication bits are ORed
// together on the way back out.
constexpr UINT32  kLargeSectionSize = 0xFFFFFF;

//
// Encapsulation sections nest, and what they hold comes from the volume:
// a bound on the nesting keeps a volume from exhausting the stack.
//
constexpr UINTN  kMaximumNesting = 16;

} // namespace

// *Remaining is one-based: 1 asks for the first match. *AuthenticationStatus is written only when
// the match came out of an encapsulation; a direct match leaves the caller's value, so a caller
// must set it beforehand, as the recursive calls do with FoundStatus.
static
EFI_STATUS
SearchSectionsNested (
  IN     CONST EFI_PEI_SERVICES  **PeiServices,
  IN     EFI_SECTION_TYPE        SectionType,
  IN OUT UINTN                   *Remaining,
  IN     CONST VOID              *Sections,
  IN     UINTN                   SectionsLength,
  OUT    VOID                    **SectionData,
  OUT    UINTN                   *SectionDataSize OPTIONAL,
  OUT    UINT32                  *AuthenticationStatus,
  IN     BOOLEAN                 Ffs3Format,
  IN     UINTN                   Nesting
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  PEI_SECTION_CACHE       *Cache       = &PrivateData->SectionCache;
  CONST UINT8             *Walk        = (CONST UINT8 *)Sections;
  UINTN                   Parsed       = 0;

  *SectionData = NULL;
  while (Parsed < SectionsLength) {
    EFI_COMMON_SECTION_HEADER  *Section   = (EFI_COMMON_SECTION_HEADER *)(Walk + Parsed);
    UINTN                      Available  = SectionsLength - Parsed;
    UINTN                      HeaderSize = sizeof (EFI_COMMON_SECTION_HEADER);
    UINTN                      Size;
    VOID                       *Data;
    UINTN                      DataSize;
    UINT32                     ExtractionStatus;
    UINT32                     FoundStatus;
    BOOLEAN                    Cached;

    if (Available < HeaderSize) {
      return EFI_NOT_FOUND;
    }

    // The size is 24 bits, low byte first: the bytes 34 12 00 give 0x1234. All ones means that the
    // real size follows in the extended header.
    Size = Section->Size[0] | ((UINT32)Section->Size[1] << 8) | ((UINT32)Section->Size[2] << 16);
    if (Size == kLargeSectionSize) {
      HeaderSize = sizeof (EFI_COMMON_SECTION_HEADER2);
      if (Available < HeaderSize) {
        return EFI_NOT_FOUND;
      }

      Size = LoadU32 ((CONST UINT8 *)Section + OFFSET_OF (EFI_COMMON_SECTION_HEADER2, ExtendedSize));
      // The extended form is accepted only for sizes the short form cannot express, so 0x1000000
      // is the smallest that passes.
      if (Size <= kLargeSectionSize) {
        return EFI_NOT_FOUND;
      }
    }

    //
    // A section shorter than its header (a zero size would never move the
    // walk on) or longer than what holds it is corrupt.
    //
    if ((Size < HeaderSize) || (Size > Available)) {
      return EFI_NOT_FOUND;
    }

    if ((HeaderSize == sizeof (EFI_COMMON_SECTION_HEADER2)) && !Ffs3Format) {
      DEBUG ((DEBUG_ERROR, "Found a FFS3 formatted section in a non-FFS3 formatted FV.\n"));
      // Sections start on 4-byte steps from the start of the run, so a size of 0x1D moves the walk
      // by 0x20. After the last section this may step past SectionsLength; the loop condition then
      // ends the walk before Available is computed.
      Parsed += ALIGN_VALUE (Size, 4);
      continue;
    }

    if (Section->Type == SectionType) {
      // The type test comes before the encapsulation test, so a search for an encapsulation type
      // counts the wrapper before its content. A match that is not yet the wanted one falls
      // through, and a wrapper is still opened. With *Remaining at 2, a plain match leaves 1 and a
      // match inside the next wrapper reaches 0.
      if (--*Remaining == 0) {
        *SectionData = (UINT8 *)Section + HeaderSize;
        if (SectionDataSize != NULL) {
          *SectionDataSize = Size - HeaderSize;
        }

        return EFI_SUCCESS;
      }
    }

    // At the nesting limit an encapsulation section can still match by its own type, but its
    // content is passed over like that of a leaf.
    if (((Section->Type != EFI_SECTION_COMPRESSION) && (Section->Type != EFI_SECTION_GUID_DEFINED)) ||
        (Nesting == kMaximumNesting))
    {
      Parsed += ALIGN_VALUE (Size, 4);
      continue;
    }

    // The cache is keyed by the section's address. This also serves nested wrappers, because a hit
    // on the outer one leads back to the same extracted buffer and so to the same inner addresses.
    Cached = FALSE;
    for (UINTN Slot = 0; Slot < Cache->Count; Slot++) {
      if (Cache->Slots[Slot].Section != Section) {
        continue;
      }

      Cached      = TRUE;
      FoundStatus = 0;
      if (!EFI_ERROR (
             SearchSectionsNested (
               PeiServices,
               SectionType,
               Remaining,
               Cache->Slots[Slot].Data,
               Cache->Slots[Slot].DataSize,
               SectionData,
               SectionDataSize,
               &FoundStatus,
               Ffs3Format,
               Nesting + 1
               )
             ))
      {
        *AuthenticationStatus = FoundStatus | Cache->Slots[Slot].AuthenticationStatus;
        return EFI_SUCCESS;
      }
    }

    // The failed search has already lowered *Remaining for matches in the cached content.
    // Extracting the section again would count them twice.
    if (Cached) {
      Parsed += ALIGN_VALUE (Size, 4);
      continue;
    }

    Data             = NULL;
    DataSize         = 0;
    ExtractionStatus = 0;
    if (Section->Type == EFI_SECTION_GUID_DEFINED) {
      CONST UINT8                            *Definition = (CONST UINT8 *)Section + HeaderSize;
      EFI_GUID                               SectionGuid;
      UINT16                                 DataOffset;
      UINT16                                 Attributes;
      CONST EFI_HOB_GUID_TYPE                *Hob;
      EFI_PEI_GUIDED_SECTION_EXTRACTION_PPI  *Extraction = NULL;

      // The smallest GUID-defined section is header, GUID and two 16-bit fields: 4 + 16 + 4 = 24
      // bytes, or 28 with the large header.
      if (Size < HeaderSize + sizeof (EFI_GUID) + 2 * sizeof (UINT16)) {
        Parsed += ALIGN_VALUE (Size, 4);
        continue;
      }

      CopyBytes (&SectionGuid, Definition, sizeof (SectionGuid));
      DataOffset = (UINT16)(Definition[sizeof (EFI_GUID)] | (Definition[sizeof (EFI_GUID) + 1] << 8));
      Attributes = (UINT16)(Definition[sizeof (EFI_GUID) + 2] | (Definition[sizeof (EFI_GUID) + 3] << 8));

      // An extraction PPI is looked up only when a GUID HOB named by the section's GUID also
      // carries that GUID as its data. The length test keeps the comparison inside the HOB.
      Hob = (CONST EFI_HOB_GUID_TYPE *)FindNextNamedHob (&SectionGuid, HobListStart ());
      if ((Hob != NULL) &&
          (Hob->Header.HobLength >= sizeof (EFI_HOB_GUID_TYPE) + sizeof (EFI_GUID)) &&
          CompareGuid ((CONST EFI_GUID *)(Hob + 1), &SectionGuid))
      {
        if (EFI_ERROR ((*PeiServices)->LocatePpi (PeiServices, &SectionGuid, 0, NULL, (VOID **)&Extraction))) {
          Extraction = NULL;
        }
      }

      if (Extraction != NULL) {
        if (EFI_ERROR (Extraction->ExtractSection (Extraction, Section, &Data, &DataSize, &ExtractionStatus))) {
          Parsed += ALIGN_VALUE (Size, 4);
          continue;
        }
      } else if (((Attributes & EFI_GUIDED_SECTION_PROCESSING_REQUIRED) != 0) || (DataOffset > Size) ||
                 (DataOffset < HeaderSize + sizeof (EFI_GUID) + 2 * sizeof (UINT16)))
      {
        Parsed += ALIGN_VALUE (Size, 4);
        continue;
      } else {
        // DataOffset counts from the start of the section, not from the end of its header: size
        // 0x100 and offset 0x18 leave 0xE8 bytes, used in place without a copy.
        Data     = (UINT8 *)Section + DataOffset;
        DataSize = Size - DataOffset;
        if ((Attributes & EFI_GUIDED_SECTION_AUTH_STATUS_VALID) != 0) {
          ExtractionStatus = EFI_AUTH_STATUS_IMAGE_SIGNED | EFI_AUTH_STATUS_NOT_TESTED;
        }
      }
    } else {
      EFI_PEI_DECOMPRESS_PPI  *Decompress;

      // Without a decompressor, or when it fails, the section is skipped rather than ending the
      // search. Nothing is cached, so a later search tries again.
      if (EFI_ERROR ((*PeiServices)->LocatePpi (PeiServices, &gEfiPeiDecompressPpiGuid, 0, NULL, (VOID **)&Decompress)) ||
          EFI_ERROR (Decompress->Decompress (Decompress, (CONST EFI_COMPRESSION_SECTION *)Section, &Data, &DataSize)))
      {
        Parsed += ALIGN_VALUE (Size, 4);
        continue;
      }
    }

    //
    // Data that was not tested may test differently next time, so only
    // tested (or unsigned) data is kept.
    //
    if ((ExtractionStatus & EFI_AUTH_STATUS_NOT_TESTED) == 0) {
      // The slots form a ring: once Count has reached the capacity, each new entry replaces the
      // one at NextSlot.
      Cache->Slots[Cache->NextSlot] = { Section, Data, DataSize, ExtractionStatus };
      Cache->Count                  = MIN (Cache->Count + 1, (UINTN)PEI_SECTION_CACHE_SLOTS);
      Cache->NextSlot               = (Cache->NextSlot + 1) % PEI_SECTION_CACHE_SLOTS;
    }

    FoundStatus = 0;
    if (!EFI_ERROR (SearchSectionsNested (PeiServices, SectionType, Remaining, Data, DataSize, SectionData, SectionDataSize, &FoundStatus, Ffs3Format, Nesting + 1))) {
      *AuthenticationStatus = FoundStatus | ExtractionStatus;
      return EFI_SUCCESS;
    }

    Parsed += ALIGN_VALUE (Size, 4);
  }

  return EFI_NOT_FOUND;
}


EFI_STATUS
SearchSections (
  IN     CONST EFI_PEI_SERVICES  **PeiServices,
  IN     EFI_SECTION_TYPE        SectionType,
  IN OUT UINTN                   *Remaining,
  IN     CONST VOID              *Sections,
  IN     UINTN                   SectionsLength,
  OUT    VOID                    **SectionData,
  OUT    UINTN                   *SectionDataSize OPTIONAL,
  OUT    UINT32                  *AuthenticationStatus,
  IN     BOOLEAN                 Ffs3Format
  )
{
  return SearchSectionsNested (
           PeiServices,
           SectionType,
           Remaining,
           Sections,
           SectionsLength,
           SectionData,
           SectionDataSize,
           AuthenticationStatus,
           Ffs3Format,
           0
           );
}
