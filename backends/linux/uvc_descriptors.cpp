/*
 * Walks the raw descriptor bytes one descriptor at a time, using each descriptor's first byte as
 * its length and stopping at the first length that is too small or too long. The device descriptor
 * fields are taken only from the descriptor at offset 0. Extension units are collected only while
 * `current` points at a VideoControl interface, and each interface descriptor resets it. Announces
 * tests one bmControls bit, and FindVideoControl looks up a collected interface by number.
 */
#include "backends/linux/uvc_descriptors.h"

#include <algorithm>

namespace zarvex::platform::linux_backend {
namespace {

constexpr uint8_t kDeviceType = 1;
constexpr uint8_t kInterfaceType = 4;
constexpr uint8_t kClassInterfaceType = 0x24;
constexpr uint8_t kVideoClass = 14;
constexpr uint8_t kVideoControlSubclass = 1;
constexpr uint8_t kExtensionUnitSubtype = 6;
constexpr size_t kExtensionUnitFixedBytes = 24;  // everything but the source pins and bmControls

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// An extension unit: bLength, type, subtype, bUnitID, guid (16), bNumControls, bNrInPins p,
// baSourceID[p], bControlSize n, bmControls[n], iExtension. False when the lengths disagree.
bool ReadExtensionUnit(const uint8_t* d, size_t length, ExtensionUnit* unit) {
  if (length < kExtensionUnitFixedBytes) return false;
  const size_t pins = d[21];
  // bControlSize sits at offset 22 + pins, so it must lie inside the descriptor before it is read;
  // with 2 pins and length 26, offset 24 is still inside.
  if (22 + pins >= length) return false;
  const size_t controlSize = d[22 + pins];
  // The whole unit must fit: with 1 pin and a 3-byte bmControls it needs 24 + 1 + 3 = 28 bytes.
  if (kExtensionUnitFixedBytes + pins + controlSize > length) return false;
  unit->unitId = d[3];
  std::copy_n(d + 4, 16, unit->guid.bytes.begin());
  // bmControls starts right after bControlSize, at offset 23 + pins.
  unit->bmControls.assign(d + 23 + pins, d + 23 + pins + controlSize);
  return true;
}

}  // namespace

bool ExtensionUnit::Announces(uint32_t selector) const {
  // Selector n tests bit n - 1, so selector 0 has no bit; selector 10 tests bit 1 of byte 1, and a
  // byte past bmControls reads as not announced.
  if (selector == 0) return false;
  const uint32_t bit = selector - 1;
  return bit / 8 < bmControls.size() && (bmControls[bit / 8] >> (bit % 8)) & 1;
}

UsbDescriptors ParseUsbDescriptors(const std::vector<uint8_t>& bytes) {
  UsbDescriptors out;
  VideoControlInterface* current = nullptr;  // inside a VideoControl interface
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t length = bytes[pos];
    // A length of 0 would never advance pos, and a length of 1 cannot hold the type byte, so
    // either one ends the walk just like a descriptor that runs past the end.
    if (length < 2 || pos + length > bytes.size()) {
      out.truncated = true;
      break;
    }
    const uint8_t* d = bytes.data() + pos;
    const uint8_t type = d[1];
    // The device descriptor counts only when it opens the data and has its full 18 bytes; its
    // multi-byte fields are little-endian.
    if (type == kDeviceType && pos == 0 && length >= 18) {
      out.hasDevice = true;
      out.deviceClass = d[4];
      out.idVendor = Le16(d + 8);
      out.idProduct = Le16(d + 10);
      out.bcdDevice = Le16(d + 12);
      out.iManufacturer = d[14];
      out.iProduct = d[15];
      out.iSerialNumber = d[16];
    } else if (type == kInterfaceType && length >= 9) {
      // Every interface descriptor ends the previous interface's scope, so class-specific
      // descriptors after a non-video interface are never read as extension units.
      current = nullptr;
      if (d[5] == kVideoClass && d[6] == kVideoControlSubclass) {
        // Alternate settings of one interface carry one set of units.
        auto same = std::find_if(out.videoControl.begin(), out.videoControl.end(),
                                 [&](const VideoControlInterface& v) { return v.number == d[2]; });
        // A repeated interface number is an alternate setting: `current` stays null, so its units
        // are not added a second time.
        if (same == out.videoControl.end()) {
          out.videoControl.push_back({d[2], {}});
          // The pointer into the vector stays valid while it is used, because `current` is reset
          // before any later push_back.
          current = &out.videoControl.back();
        }
      }
    } else if (type == kClassInterfaceType && current && length >= 3 && d[2] == kExtensionUnitSubtype) {
      ExtensionUnit unit;
      // A malformed extension unit is dropped, but the walk goes on with the next descriptor.
      if (ReadExtensionUnit(d, length, &unit)) current->units.push_back(std::move(unit));
    }
    pos += length;
  }
  return out;
}

// Linear search that returns the first interface with that number.
const VideoControlInterface* FindVideoControl(const UsbDescriptors& d, uint8_t number) {
  for (const VideoControlInterface& v : d.videoControl)
    if (v.number == number) return &v;
  return nullptr;
}

}  // namespace zarvex::platform::linux_backend
