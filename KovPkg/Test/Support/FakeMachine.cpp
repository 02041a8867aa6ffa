/** @file
  The fake machine of the host unit tests.
**/

#include "FakeMachine.h"

#include <Library/DebugLib.h>

#include "../../Library/BaseDebugLibPort/DebugLibInternal.h"
#include "../../Library/BaseIoLibIntrinsic/IoLibInternal.h"

namespace Kov::Test {

namespace {

// Simulates port I/O, CPUID and MSRs for code under test, and turns the model's breakpoint, dead
// loop and pause into a C++ exception. The constructor installs a table of static callbacks whose
// context is the object itself, and the destructor puts the former table back. Bytes written to
// the debug port gather in one log, from which LastAssertionText cuts the text that Trap throws.
// Reset and the setters also drop what the libraries cached, so that their next probe sees the new
// state.
constexpr UINT32  kSevStatusMsr = 0xC0010131;

FakeMachine *
Self (
  VOID  *Context
  )
{
  return static_cast<FakeMachine *>(Context);
}

} // namespace

FakeMachine::FakeMachine ()
  : mModel{}
{
  mModel.PortRead        = &FakeMachine::PortRead;
  mModel.PortWrite       = &FakeMachine::PortWrite;
  mModel.PortWriteString = &FakeMachine::PortWriteString;
  mModel.Cpuid           = &FakeMachine::Cpuid;
  mModel.ReadMsr         = &FakeMachine::ReadMsr;
  mModel.WriteMsr        = &FakeMachine::WriteMsr;
  mModel.Breakpoint      = &FakeMachine::Trap;
  mModel.DeadLoop        = &FakeMachine::Trap;
  mModel.Pause           = &FakeMachine::Trap;
  mModel.Context         = this;
  // The former model is kept for the destructor, so nested machines must be destroyed in reverse
  // order of construction.
  mPrevious              = MachineModelInstall (&mModel);
  Reset ();
}

FakeMachine::~FakeMachine ()
{
  MachineModelInstall (mPrevious);
}

void
FakeMachine::Reset ()
{
  mDebugLog.clear ();
  DebugPortReads   = 0;
  SinglePortWrites = 0;
  StringPortWrites = 0;
  Msrs.clear ();
  mDebugPortPresent = true;
  mEncryption       = false;
  DebugLibForgetPortProbe ();
  IoLibForgetUnrollingDecision ();
}

void
FakeMachine::SetDebugPortPresent (
  bool  Present
  )
{
  mDebugPortPresent = Present;
  DebugLibForgetPortProbe ();
}

void
FakeMachine::SetMemoryEncryption (
  bool  Active
  )
{
  mEncryption         = Active;
  // Bit 0 alone is set, which reports encryption without encrypted register state.
  Msrs[kSevStatusMsr] = Active ? 1 : 0;
  IoLibForgetUnrollingDecision ();
}

UINT32
FakeMachine::PortRead (
  VOID    *Context,
  UINT16  Port,
  UINTN   Width
  )
{
  if (Port == DEBUG_PORT) {
    Self (Context)->DebugPortReads++;
    return Self (Context)->mDebugPortPresent ? DEBUG_PORT_PRESENCE : 0xFF;
  }

  // Other ports read as all ones in the access width, for example 0xFFFF for Width 2.
  return (Width == 4) ? 0xFFFFFFFF : ((Width == 2) ? 0xFFFF : 0xFF);
}

VOID
FakeMachine::PortWrite (
  VOID    *Context,
  UINT16  Port,
  UINTN   Width,
  UINT32  Value
  )
{
  Self (Context)->SinglePortWrites++;
  if ((Port == DEBUG_PORT) && Self (Context)->mDebugPortPresent) {
    Self (Context)->mDebugLog.push_back ((char)Value);
  }
}

VOID
FakeMachine::PortWriteString (
  VOID        *Context,
  UINT16      Port,
  UINTN       Width,
  UINTN       Count,
  CONST VOID  *Buffer
  )
{
  Self (Context)->StringPortWrites++;
  if ((Port == DEBUG_PORT) && Self (Context)->mDebugPortPresent) {
    Self (Context)->mDebugLog.append (static_cast<const char *>(Buffer), Count * Width);
  }
}

VOID
FakeMachine::Cpuid (
  VOID                     *Context,
  UINT32                   Leaf,
  UINT32                   SubLeaf,
  MACHINE_CPUID_REGISTERS  *Registers
  )
{
  // Without encryption, Registers stays as the caller passed it.
  if (!Self (Context)->mEncryption) {
    return;
  }

  switch (Leaf) {
    case 0x00000001:
      Registers->Ecx = 0x80000000;  // running under a hypervisor
      break;
    case 0x80000000:
      // The highest extended leaf, high enough for a caller to go on and query 0x8000001F.
      Registers->Eax = 0x8000001F;
      break;
    case 0x8000001F:
      Registers->Eax = 0x00000002;  // memory encryption supported
      break;
    default:
      break;
  }
}

UINT64
FakeMachine::ReadMsr (
  VOID    *Context,
  UINT32  Index
  )
{
  // Uses find rather than operator[], so that reading an unknown MSR adds no entry to Msrs.
  auto  Found = Self (Context)->Msrs.find (Index);

  return (Found == Self (Context)->Msrs.end ()) ? 0 : Found->second;
}

VOID
FakeMachine::WriteMsr (
  VOID    *Context,
  UINT32  Index,
  UINT64  Value
  )
{
  Self (Context)->Msrs[Index] = Value;
}

VOID
FakeMachine::Trap (
  VOID  *Context
  )
{
  throw AssertionTrap{ LastAssertionText () };
}

std::string
LastAssertionText ()
{
  const std::string  &Log   = Machine ().DebugLog ();
  size_t             Start = Log.rfind ("ASSERT ");

  if (Start == std::string::npos) {
    return "";
  }

  size_t  Colon = Log.find ("): ", Start);
  if (Colon == std::string::npos) {
    return "";
  }

  size_t  End = Log.find_first_of ("\r\n", Colon);
  // Skips the three characters of the separator and stops before the line end: "ASSERT a.c(5): x >
  // 0" gives "x > 0".
  return Log.substr (Colon + 3, (End == std::string::npos) ? std::string::npos : End - Colon - 3);
}

} // namespace Kov::Test
