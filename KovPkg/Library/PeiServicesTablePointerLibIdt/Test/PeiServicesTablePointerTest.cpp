/** @file
  Unit tests of the services pointer below a fake IDT: where it is stored,
  that every fetch reads the slot anew, and the null-pointer assertion.
**/

#include <Library/PeiServicesTablePointerLib.h>

#include <FakeMachine.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class PeiServicesTablePointerTest : public ::testing::Test {
protected:
  void
  PointIdtAt (
    UINT8  *Base
    )
  {
    MACHINE_DESCRIPTOR_REGISTER  Idtr = { 0x7FF, (UINTN)Base };

    MachineWriteIdtr (&Idtr);
  }

  alignas (8) UINT8  Memory[64]{};
  EFI_PEI_SERVICES   Table{};
  EFI_PEI_SERVICES   *TablePointer = &Table;
};

TEST_F (PeiServicesTablePointerTest, PointerSitsRightBelowTheIdtBase) {
  // An odd base as well: the slot lies wherever SEC put the IDT.
  for (UINTN Offset : { 16, 21 }) {
    SCOPED_TRACE (Offset);
    std::memset (Memory, 0xCC, sizeof (Memory));
    PointIdtAt (Memory + Offset);

    StorePeiServicesPointer ((CONST EFI_PEI_SERVICES **)&TablePointer);

    VOID  *Slot = nullptr;
    std::memcpy (&Slot, Memory + Offset - sizeof (UINTN), sizeof (Slot));
    EXPECT_EQ (Slot, (VOID *)&TablePointer);
    EXPECT_EQ (Memory[Offset], 0xCC) << "the IDT itself is left alone";
    EXPECT_EQ (Memory[Offset - sizeof (UINTN) - 1], 0xCC);
    EXPECT_EQ (FetchPeiServicesPointer (), (CONST EFI_PEI_SERVICES **)&TablePointer);
  }
}

TEST_F (PeiServicesTablePointerTest, FetchFollowsAMovedIdt) {
  EFI_PEI_SERVICES  *Other = &Table;

  PointIdtAt (Memory + 16);
  StorePeiServicesPointer ((CONST EFI_PEI_SERVICES **)&TablePointer);
  PointIdtAt (Memory + 48);
  StorePeiServicesPointer ((CONST EFI_PEI_SERVICES **)&Other);
  EXPECT_EQ (FetchPeiServicesPointer (), (CONST EFI_PEI_SERVICES **)&Other);

  MACHINE_DESCRIPTOR_REGISTER  Idtr{};
  ReadIdtRegister (&Idtr);
  // The record is packed: its members are read into locals, not bound.
  UINTN   Base  = Idtr.Base;
  UINT16  Limit = Idtr.Limit;
  EXPECT_EQ (Base, (UINTN)(Memory + 48));
  EXPECT_EQ (Limit, 0x7FF);
}

TEST_F (PeiServicesTablePointerTest, NullPointerIsAnAssertion) {
  PointIdtAt (Memory + 16);
  StorePeiServicesPointer (nullptr);
  EXPECT_ASSERTION (FetchPeiServicesPointer (), "PeiServices != ((void *) 0)");
}

} // namespace
