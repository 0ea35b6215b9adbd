/*
 * Builds the byte forms of the USB descriptors that a simulated camera or hub returns. Device()
 * lays out the fixed device descriptor used by both. The camera's configuration chains a camera
 * terminal, a processing unit, one extension unit per vendor node and an output terminal. The
 * string descriptor answers only the indices that the device descriptor advertises. Multi-byte
 * fields go in little-endian order through Put16, and lengths that depend on the topology are
 * patched in after all bytes are laid out.
 */
#include "sim/usb_descriptors.h"

#include <algorithm>

namespace zarvex::sim {
namespace {

// Writes the low byte first, so 0x0200 goes in as 0x00 then 0x02.
void Put16(std::vector<uint8_t>& d, uint16_t v) {
  d.push_back(static_cast<uint8_t>(v));
  d.push_back(static_cast<uint8_t>(v >> 8));
}

std::vector<uint8_t> Device(uint8_t deviceClass, uint8_t subClass, uint8_t protocol, uint16_t vid, uint16_t pid,
                            uint16_t bcd, uint8_t iManufacturer, uint8_t iProduct, uint8_t iSerial) {
  // The first byte states the total size, 18, which the 2 + 2 + 4 + 6 + 4 bytes appended below add
  // up to.
  std::vector<uint8_t> d = {18, 1};
  Put16(d, 0x0200);
  d.insert(d.end(), {deviceClass, subClass, protocol, 64});
  Put16(d, vid);
  Put16(d, pid);
  Put16(d, bcd);
  d.insert(d.end(), {iManufacturer, iProduct, iSerial, 1});
  return d;
}

const std::string& StringOf(const CameraConfig& c, uint8_t index) {
  static const std::string empty;
  return index == 1 ? c.manufacturer : index == 2 ? c.product : index == 3 ? c.serial : empty;
}

}  // namespace

// A string index is given only for a non-empty text, with the same 1, 2, 3 numbering that StringOf
// uses, so every index advertised here gets an answer from CameraStringDescriptor.
std::vector<uint8_t> CameraDeviceDescriptor(const CameraConfig& c) {
  // Miscellaneous device class with interface association, as video functions are.
  return Device(0xEF, 0x02, 0x01, c.vid, c.pid, c.bcdDevice, c.manufacturer.empty() ? 0 : 1, c.product.empty() ? 0 : 2,
                c.serial.empty() ? 0 : 3);
}

std::vector<uint8_t> CameraConfigurationDescriptor(const CameraConfig& c) {
  const uint8_t mi = c.interfaceNumber;
  // The total length in bytes 2 and 3 starts as zero and is filled in after every descriptor has
  // been appended.
  std::vector<uint8_t> d = {9, 2, 0, 0, 2, 1, 0, 0x80, 0xFA};
  d.insert(d.end(), {8, 0x0B, mi, 2, 0x0E, 0x03, 0x00, 0});              // interface association
  d.insert(d.end(), {9, 4, mi, 0, 1, 0x0E, 0x01, 0x00, 0});               // video control
  // Offset of the class-specific header: bytes 5 and 6 past it receive the length of the
  // class-specific block once its last unit is known.
  const size_t header = d.size();
  d.insert(d.end(), {13, 0x24, 0x01, 0x00, 0x01, 0, 0, 0x80, 0x8D, 0x5B, 0x00, 1, static_cast<uint8_t>(mi + 1)});
  d.insert(d.end(), {18, 0x24, 0x02, 1, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x0A, 0x00, 0x00});  // camera terminal
  d.insert(d.end(), {11, 0x24, 0x05, 2, 1, 0, 0, 2, 0x7F, 0x15, 0});     // processing unit
  // Unit ids continue after the camera terminal (1) and the processing unit (2), and each
  // extension unit takes the previous unit as its source, so the units form one chain. For
  // example, two vendor nodes get ids 3 and 4, and the output terminal becomes 5 with source 4.
  uint8_t unit = 3, source = 2;
  for (const NodeConfig& n : c.topology) {
    if (n.kind != NodeKind::VendorUnit) continue;
    // The stated length 28 counts four leading bytes, the property set's bytes and eight trailing
    // bytes, so it matches a 16-byte property set.
    std::vector<uint8_t> xu = {28, 0x24, 0x06, unit};
    xu.insert(xu.end(), n.propertySet.bytes.begin(), n.propertySet.bytes.end());
    xu.insert(xu.end(), {24, 1, source, 3, 0xFF, 0xFF, 0xFF, 0});
    d.insert(d.end(), xu.begin(), xu.end());
    source = unit++;
  }
  d.insert(d.end(), {9, 0x24, 0x03, unit, 0x01, 0x01, 0, source, 0});     // output terminal
  // Covers the header through the output terminal: 13 + 18 + 11 + 9 = 51 bytes with no vendor
  // node, plus 28 per vendor node, so 79 with one.
  const uint16_t classTotal = static_cast<uint16_t>(d.size() - header);
  d[header + 5] = static_cast<uint8_t>(classTotal);
  d[header + 6] = static_cast<uint8_t>(classTotal >> 8);
  d.insert(d.end(), {7, 5, 0x83, 0x03, 0x10, 0x00, 6});                   // interrupt endpoint
  d.insert(d.end(), {5, 0x25, 0x03, 0x10, 0x00});
  d.insert(d.end(), {9, 4, static_cast<uint8_t>(mi + 1), 0, 0, 0x0E, 0x02, 0x00, 0});  // video streaming
  // Written last so that the whole configuration's length includes the endpoint and the streaming
  // interface.
  d[2] = static_cast<uint8_t>(d.size());
  d[3] = static_cast<uint8_t>(d.size() >> 8);
  return d;
}

bool CameraStringDescriptor(const CameraConfig& c, uint8_t index, std::vector<uint8_t>* out) {
  out->clear();
  if (index == 0) {
    *out = {4, 3, 0x09, 0x04};  // English (United States)
    return true;
  }
  const std::string& text = StringOf(c, index);
  // Indices above 3, and any index whose text is empty, get no descriptor.
  if (text.empty()) return false;
  // Capping at 126 characters keeps the length byte at most 2 + 2 * 126 = 254.
  const size_t chars = std::min<size_t>(text.size(), 126);
  // For example, "Cam" gives 8, 3, 'C', 0, 'a', 0, 'm', 0.
  out->push_back(static_cast<uint8_t>(2 + 2 * chars));
  out->push_back(3);
  for (size_t i = 0; i < chars; ++i) {  // single-byte text, character for character
    out->push_back(static_cast<uint8_t>(text[i]));
    out->push_back(0);
  }
  return true;
}

std::vector<uint8_t> HubDeviceDescriptor(uint16_t vid, uint16_t pid) { return Device(0x09, 0, 1, vid, pid, 0x0100, 0, 0, 0); }

std::vector<uint8_t> HubConfigurationDescriptor() {
  // A fixed block whose third byte, 25, is its own size: 9 + 9 + 7 for the configuration,
  // interface and endpoint parts.
  return {9, 2, 25, 0, 1, 1, 0, 0xE0, 0, 9, 4, 0, 0, 1, 0x09, 0, 0, 0, 7, 5, 0x81, 0x03, 0x01, 0x00, 0x0C};
}

}  // namespace zarvex::sim
