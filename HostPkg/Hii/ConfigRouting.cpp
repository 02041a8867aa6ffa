/** @file
  The members of the configuration-routing protocol over a database in
  which no driver publishes configuration access.
**/

#include "HostHiiConfigRouting.h"
#include "ConfigStrings.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Kov::Host {

// Answers the six configuration-routing calls with static functions that keep no state of their
// own. Extracting and routing end in a header check, since nothing can take the data, and
// exporting yields an empty string. The two block conversions do real work: an outer function
// checks pointers and sets early outputs, then Converted runs an inner function that parses the
// text and reports its stopping position, from which Progress is set. Strings handed to the caller
// come from PoolString, which reaches the boot services through the record around This.
struct ConfigRoutingMembers {
  using RECORD = HiiConfigRouting::RECORD;

  static EFI_BOOT_SERVICES *
  Services (
    CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This
    )
  {
    // The protocol is the record's first member, as the constructor's initializer shows, so its
    // address is also the record's. This must therefore point into such a record; for a bare copy
    // of the protocol the read would run past its end.
    return reinterpret_cast<const RECORD *> (This)->BootServices;
  }

  /// A pool copy of Text with its terminator, or null.
  static EFI_STRING
  PoolString (
    CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
    const std::u16string                   &Text
    )
  {
    VOID   *Buffer = nullptr;
    // The size is in bytes and counts the terminator, so an empty text still takes one CHAR16 and
    // never asks for a zero-sized allocation.
    UINTN  Size    = (Text.size () + 1) * sizeof (CHAR16);

    if (EFI_ERROR (Services (This)->AllocatePool (EfiBootServicesData, Size, &Buffer))) {
      return nullptr;
    }

    std::memcpy (Buffer, Text.c_str (), Size);
    return static_cast<EFI_STRING> (Buffer);
  }

  /// The answer for routing data when no driver takes any: EFI_NOT_FOUND at
  /// the first header, EFI_INVALID_PARAMETER when there is no header to
  /// route by.
  static EFI_STATUS
  NoDriver (
    EFI_STRING  Text,
    EFI_STRING  *Progress
    )
  {
    *Progress = Text;
    // Only the header at the very start is examined; elements after it do not affect the answer.
    return HiiConfig::HeaderEnd (Text, 0).has_value () ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
  }

  static EFI_STATUS EFIAPI
  ExtractConfig (
    IN  CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
    IN  CONST EFI_STRING                       Request,
    OUT EFI_STRING                             *Progress,
    OUT EFI_STRING                             *Results
    )
  {
    if ((This == nullptr) || (Progress == nullptr) || (Results == nullptr)) {
      return EFI_INVALID_PARAMETER;
    }

    *Results  = nullptr;
    *Progress = Request;
    return (Request == nullptr) ? EFI_INVALID_PARAMETER : NoDriver (Request, Progress);
  }

  static EFI_STATUS EFIAPI
  ExportConfig (
    IN  CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
    OUT EFI_STRING                             *Results
    )
  {
    if ((This == nullptr) || (Results == nullptr)) {
      return EFI_INVALID_PARAMETER;
    }

    *Results = PoolString (This, u"");
    // Having nothing to export is a success with an empty string, so null here can only mean that
    // the allocation failed.
    return (*Results == nullptr) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI
  RouteConfig (
    IN  CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
    IN  CONST EFI_STRING                       Configuration,
    OUT EFI_STRING                             *Progress
    )
  {
    if ((This == nullptr) || (Progress == nullptr)) {
      return EFI_INVALID_PARAMETER;
    }

    *Progress = Configuration;
    return (Configuration == nullptr) ? EFI_INVALID_PARAMETER : NoDriver (Configuration, Progress);
  }

  /// Runs a conversion of Text, whose host memory may run out (the caller
  /// is image code, through which no C++ exception may pass), and points
  /// Progress where the conversion stopped.
  template <typename CONVERSION>
  static EFI_STATUS
  Converted (
    EFI_STRING  Text,
    EFI_STRING  *Progress,
    CONVERSION  Conversion
    )
  {
    size_t      Stop   = 0;
    // This is the status left standing when the conversion throws, because the handler below is
    // empty.
    EFI_STATUS  Status = EFI_OUT_OF_RESOURCES;

    try {
      Status = Conversion (Stop);
    } catch (const std::bad_alloc &) {
    }

    *Progress = Text + Stop;
    return Status;
  }

  static EFI_STATUS
  BlockToConfigOn (
    CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
    std::u16string_view                    Request,
    const UINT8                            *Block,
    UINTN                                  BlockSize,
    EFI_STRING                             *Config,
    size_t                                 &Stop
    )
  {
    std::optional<size_t>  Header = HiiConfig::HeaderEnd (Request, 0);

    Stop = 0;
    if (!Header.has_value ()) {
      return EFI_INVALID_PARAMETER;
    }

    //
    // One request names one storage: a second header is a fault too.
    //
    HiiConfig::BLOCK_ELEMENTS  Read = HiiConfig::ReadBlockElements (Request, *Header, false);
    Stop = Read.Stop;
    // Valid alone is not enough, because reading also ends validly at a following "&GUID=", short
    // of the end of the text.
    if (!Read.Valid || (Read.Stop != Request.size ())) {
      return EFI_INVALID_PARAMETER;
    }

    std::u16string  Response (Request.substr (0, *Header));
    for (const HiiConfig::BLOCK_ELEMENT &Element : Read.Elements) {
      // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
      // could overflow. With a block of 8 bytes, offset 6 and width 4 fail because 4 exceeds the
      // remaining 2.
      if ((Element.Offset > BlockSize) || (Element.Width > BlockSize - Element.Offset)) {
        Stop = Element.Start;
        return EFI_DEVICE_ERROR;
      }

      // The element is copied as the caller wrote it, keeping its digit case and leading zeros;
      // only the value is generated. Block bytes 34 12 become "&VALUE=1234".
      Response += Request.substr (Element.Start, Element.End - Element.Start);
      Response += u"&VALUE=";
      Response += HiiConfig::ValueDigits (Block + Element.Offset, static_cast<size_t> (Element.Width));
    }

    *Config = PoolString (This, Response);
    return (*Config == nullptr) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI
  BlockToConfig (
    IN  CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
    IN  CONST EFI_STRING                       ConfigRequest,
    IN  CONST UINT8                            *Block,
    IN  CONST UINTN                            BlockSize,
    OUT EFI_STRING                             *Config,
    OUT EFI_STRING                             *Progress
    )
  {
    if ((This == nullptr) || (Config == nullptr) || (Progress == nullptr)) {
      return EFI_INVALID_PARAMETER;
    }

    *Config   = nullptr;
    *Progress = ConfigRequest;
    if ((ConfigRequest == nullptr) || (Block == nullptr)) {
      return EFI_INVALID_PARAMETER;
    }

    return Converted (ConfigRequest, Progress, [&] (size_t &Stop) {
                        return BlockToConfigOn (This, ConfigRequest, Block, BlockSize, Config, Stop);
                      });
  }

  static EFI_STATUS
  ConfigToBlockOn (
    std::u16string_view  Response,
    UINT8                *Block,
    UINTN                *BlockSize,
    size_t               &Stop
    )
  {
    std::optional<size_t>  Header = HiiConfig::HeaderEnd (Response, 0);

    Stop = 0;
    if (!Header.has_value ()) {
      return EFI_INVALID_PARAMETER;
    }

    // Unlike the opposite conversion, a second header is accepted here: reading stops at its '&',
    // and Progress will point there on success.
    HiiConfig::BLOCK_ELEMENTS  Read = HiiConfig::ReadBlockElements (Response, *Header, true);
    Stop = Read.Stop;
    if (!Read.Valid) {
      return EFI_INVALID_PARAMETER;
    }

    UINT64  Needed = 0;
    for (const HiiConfig::BLOCK_ELEMENT &Element : Read.Elements) {
      // The sum cannot wrap, because ReadBlockElements rejects a width above MAX_UINT64 minus the
      // offset. Elements may come in any order; the furthest end decides.
      Needed = std::max (Needed, Element.Offset + Element.Width);
    }

    // The size is settled before anything is written, so a short buffer stays untouched. Block is
    // not tested for null until later, which lets a caller pass null with size 0 to learn the
    // needed size.
    if (Needed > *BlockSize) {
      *BlockSize = Needed;
      return EFI_BUFFER_TOO_SMALL;
    }

    // Zero widths are rejected while reading, so this means a header without elements. Leaving
    // here keeps BlockSize as it was and stops the final subtraction from wrapping below zero.
    if (Needed == 0) {
      return EFI_SUCCESS;
    }

    if (Block == nullptr) {
      return EFI_INVALID_PARAMETER;
    }

    // A value may be shorter than its width, hence the clearing first: "1ff" with width 4 is read
    // as bytes ff 01 and stored as ff 01 00 00. Bytes between elements keep the caller's contents,
    // and where elements overlap the later one wins.
    for (const HiiConfig::BLOCK_ELEMENT &Element : Read.Elements) {
      std::memset (Block + Element.Offset, 0, Element.Width);
      std::memcpy (Block + Element.Offset, Element.Value.data (), Element.Value.size ());
    }

    //
    // On success BlockSize tells the largest index written.
    //
    *BlockSize = Needed - 1;
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI
  ConfigToBlock (
    IN     CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
    IN     CONST EFI_STRING                       ConfigResp,
    IN OUT UINT8                                  *Block,
    IN OUT UINTN                                  *BlockSize,
    OUT    EFI_STRING                             *Progress
    )
  {
    if ((This == nullptr) || (Progress == nullptr)) {
      return EFI_INVALID_PARAMETER;
    }

    *Progress = ConfigResp;
    if ((ConfigResp == nullptr) || (BlockSize == nullptr)) {
      return EFI_INVALID_PARAMETER;
    }

    return Converted (ConfigResp, Progress, [&] (size_t &Stop) {
                        return ConfigToBlockOn (ConfigResp, Block, BlockSize, Stop);
                      });
  }

  // The GUID, name, device path and identifier are not consulted, and ConfigResp is tested only
  // for null, not for its syntax.
  static EFI_STATUS EFIAPI
  GetAltConfig (
    IN  CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
    IN  CONST EFI_STRING                       ConfigResp,
    IN  CONST EFI_GUID                         *Guid,
    IN  CONST EFI_STRING                       Name,
    IN  CONST EFI_DEVICE_PATH_PROTOCOL         *DevicePath,
    IN  CONST UINT16                           *AltCfgId,
    OUT EFI_STRING                             *AltCfgResp
    )
  {
    if ((This == nullptr) || (ConfigResp == nullptr) || (AltCfgResp == nullptr)) {
      return EFI_INVALID_PARAMETER;
    }

    //
    // Alternative configurations come from drivers' forms, and no driver
    // here has any.
    //
    *AltCfgResp = nullptr;
    return EFI_NOT_FOUND;
  }
};

// The initializer is positional: the functions must stay in the order of the protocol's members,
// and the boot services must follow the protocol for Services to find them. The pointer is kept
// and used on later calls, so it has to stay valid as long as the protocol is in use.
HiiConfigRouting::HiiConfigRouting (
  EFI_BOOT_SERVICES  *BootServices
  ) : mRecord {
        {
          ConfigRoutingMembers::ExtractConfig,
          ConfigRoutingMembers::ExportConfig,
          ConfigRoutingMembers::RouteConfig,
          ConfigRoutingMembers::BlockToConfig,
          ConfigRoutingMembers::ConfigToBlock,
          ConfigRoutingMembers::GetAltConfig,
        },
        BootServices
      }
{
}

} // namespace Kov::Host
