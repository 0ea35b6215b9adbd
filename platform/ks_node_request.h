// The 32-byte kernel-streaming node request that carries every extension-unit request, packed
// and unpacked in one place: property set GUID (16), property id (4), flags (4), node id (4),
// reserved (4), little-endian.
#pragma once
#include <array>
#include <cstdint>

#include "platform/guid.h"

namespace zarvex::platform {

// Flags: a get or get-length, or a set, addressed to a topology node.
inline constexpr uint32_t kKsPropertyGetTopology = 0x10000001;
inline constexpr uint32_t kKsPropertySetTopology = 0x10000002;
inline constexpr uint32_t kKsNodeRequestSize = 32;

struct KsNodeRequest {
  using Bytes = std::array<uint8_t, kKsNodeRequestSize>;

  Guid set;           // the property set: the extension unit's GUID
  uint32_t id = 0;    // the property id: the control selector
  uint32_t flags = 0;
  uint32_t node = 0;  // the topology node id
  uint32_t reserved = 0;

  Bytes Pack() const;
  // `bytes` holds at least kKsNodeRequestSize bytes.
  static KsNodeRequest Unpack(const uint8_t* bytes);

  bool operator==(const KsNodeRequest&) const = default;
};

}  // namespace zarvex::platform
