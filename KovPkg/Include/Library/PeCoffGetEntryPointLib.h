/** @file
  What an image in memory says of itself without being loaded: its machine
  and the name of its debug file.
**/

#ifndef KOV_PE_COFF_GET_ENTRY_POINT_LIB_H_
#define KOV_PE_COFF_GET_ENTRY_POINT_LIB_H_

#include <Base.h>

/// The machine of the TE or PE image at Pe32Data, or 0 when it is neither.
UINT16
PeCoffLoaderGetMachineType (
  IN VOID  *Pe32Data
  );

/// The debug file name the image's CodeView entry records, or null.
CHAR8 *
PeImagePdbName (
  IN VOID  *Pe32Data
  );

#endif // KOV_PE_COFF_GET_ENTRY_POINT_LIB_H_
