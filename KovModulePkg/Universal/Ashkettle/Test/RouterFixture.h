/** @file
  The router started over the status-code fixture, and a supply of distinct
  callbacks that log every call they receive.
**/

#ifndef KOV_ROUTER_FIXTURE_H_
#define KOV_ROUTER_FIXTURE_H_

#include "StatusCodeFixture.h"

#include "../Ashkettle.h"

#include <array>
#include <functional>
#include <utility>

namespace Kov::Test {

struct HANDLER_CALL {
  UINTN                         Handler;
  CONST EFI_PEI_SERVICES        **PeiServices;
  EFI_STATUS_CODE_TYPE          Type;
  EFI_STATUS_CODE_VALUE         Value;
  UINT32                        Instance;
  CONST EFI_GUID                *CallerId;
  CONST EFI_STATUS_CODE_DATA    *Data;

  bool
  operator== (
    const HANDLER_CALL &
    ) const = default;
};

inline std::vector<HANDLER_CALL>  gHandlerCalls;

/// Runs inside every call of a logging callback, after it is logged.
inline std::function<void (UINTN Handler)>  gHandlerHook;

/// Returns an error, which the router must not take as a reason to stop.
template <UINTN N>
EFI_STATUS EFIAPI
LoggingHandler (
  CONST EFI_PEI_SERVICES **PeiServices, EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, UINT32 Instance,
  CONST EFI_GUID *CallerId, CONST EFI_STATUS_CODE_DATA *Data
  )
{
  gHandlerCalls.push_back ({ N, PeiServices, Type, Value, Instance, CallerId, Data });
  if (gHandlerHook) {
    gHandlerHook (N);
  }

  return EFI_DEVICE_ERROR;
}

template <UINTN... Index>
constexpr std::array<EFI_PEI_RSC_HANDLER_CALLBACK, sizeof...(Index)>
MakeLoggingHandlers (
  std::index_sequence<Index...>
  )
{
  return { LoggingHandler<Index>... };
}

/// Enough for two full tables and part of a third.
inline constexpr auto  kHandlers = MakeLoggingHandlers (std::make_index_sequence<3 * STATUS_CODE_HANDLER_TABLE_SLOTS>{});

class RouterFixture : public StatusCodeFixture {
protected:
  void
  SetUp (
    ) override
  {
    StatusCodeFixture::SetUp ();
    gHandlerCalls.clear ();
    gHandlerHook = nullptr;
    ASSERT_EQ (AshkettleEntry (nullptr, Services ()), EFI_SUCCESS);
    RscHandler = Located<EFI_PEI_RSC_HANDLER_PPI>(gEfiPeiRscHandlerPpiGuid);
    ASSERT_NE (RscHandler, nullptr);
  }

  void
  TearDown (
    ) override
  {
    gHandlerHook = nullptr;
    StatusCodeFixture::TearDown ();
  }

  EFI_STATUS
  Register (
    UINTN  Handler
    )
  {
    return RscHandler->Register (kHandlers[Handler]);
  }

  EFI_STATUS
  Unregister (
    UINTN  Handler
    )
  {
    return RscHandler->Unregister (kHandlers[Handler]);
  }

  /// Registers handlers [First, First + Count) in order.
  void
  RegisterRange (
    UINTN  First,
    UINTN  Count
    )
  {
    for (UINTN Handler = First; Handler < First + Count; Handler++) {
      ASSERT_EQ (Register (Handler), EFI_SUCCESS) << "handler " << Handler;
    }
  }

  /// The handlers the last reports reached, in call order.
  std::vector<UINTN>
  CalledHandlers (
    )
  {
    std::vector<UINTN>  Handlers;

    for (const HANDLER_CALL &Call : gHandlerCalls) {
      Handlers.push_back (Call.Handler);
    }

    return Handlers;
  }

  EFI_PEI_RSC_HANDLER_PPI  *RscHandler = nullptr;
};

} // namespace Kov::Test

#endif // KOV_ROUTER_FIXTURE_H_
