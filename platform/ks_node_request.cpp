/*
 * Packs a KsNodeRequest into its 32 wire bytes and back, using the same offsets both ways (GUID at
 * 0, then id, flags, node and reserved at 16, 20, 24 and 28), so Unpack(Pack(r).data()) equals r.
 */
#include "platform/ks_node_request.h"

#include <algorithm>

namespace zarvex::platform {
namespace {

// Least significant byte first: 0x10000001 is written as 01 00 00 10.
void Put32(uint8_t* p, uint32_t v) {
  for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(v >> (8 * b));
}

uint32_t Get32(const uint8_t* p) {
  // p[3] is widened to unsigned before the 24-bit shift, so a top byte of 0x80 or more does not
  // shift into an int's sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

KsNodeRequest::Bytes KsNodeRequest::Pack() const {
  Bytes out{};
  std::copy(set.bytes.begin(), set.bytes.end(), out.begin());
  Put32(&out[16], id);
  Put32(&out[20], flags);
  Put32(&out[24], node);
  Put32(&out[28], reserved);
  return out;
}

KsNodeRequest KsNodeRequest::Unpack(const uint8_t* bytes) {
  KsNodeRequest r;
  std::copy(bytes, bytes + 16, r.set.bytes.begin());
  r.id = Get32(bytes + 16);
  r.flags = Get32(bytes + 20);
  r.node = Get32(bytes + 24);
  r.reserved = Get32(bytes + 28);
  return r;
}

}  // namespace zarvex::platform
