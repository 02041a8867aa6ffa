/** @file
  The PCI configuration PPI: configuration-space access for early-phase
  modules, reached through the services table's PciCfg member.
**/

#ifndef KOV_PPI_PCI_CFG2_H_
#define KOV_PPI_PCI_CFG2_H_

#include <PiPei.h>

// Gives configuration-space access by width and address: plain reads and writes move one element
// through a buffer, and a combined call changes selected bits.
typedef enum : UINT32 {
  EfiPeiPciCfgWidthUint8,
  EfiPeiPciCfgWidthUint16,
  EfiPeiPciCfgWidthUint32,
  EfiPeiPciCfgWidthUint64,
  EfiPeiPciCfgWidthMaximum
} EFI_PEI_PCI_CFG_PPI_WIDTH;

typedef
EFI_STATUS
(EFIAPI *EFI_PEI_PCI_CFG2_PPI_IO)(
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN CONST EFI_PEI_PCI_CFG2_PPI  *This,
  IN EFI_PEI_PCI_CFG_PPI_WIDTH   Width,
  IN UINT64                      Address,
  IN OUT VOID                    *Buffer
  );

// Both masks are pointers to values of the given width. Bits are cleared before others are set:
// 0xF0 with clear 0x30 and set 0x01 becomes 0xC1.
typedef
EFI_STATUS
(EFIAPI *EFI_PEI_PCI_CFG2_PPI_RW)(
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN CONST EFI_PEI_PCI_CFG2_PPI  *This,
  IN EFI_PEI_PCI_CFG_PPI_WIDTH   Width,
  IN UINT64                      Address,
  IN VOID                        *SetBits,
  IN VOID                        *ClearBits
  );

struct _EFI_PEI_PCI_CFG2_PPI {
  EFI_PEI_PCI_CFG2_PPI_IO    Read;
  EFI_PEI_PCI_CFG2_PPI_IO    Write;
  EFI_PEI_PCI_CFG2_PPI_RW    Modify;
  // The segment belongs to the instance, not to the Address argument.
  UINT16                     Segment;
};

#endif // KOV_PPI_PCI_CFG2_H_
