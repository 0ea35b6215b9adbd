#include "sim/firmware_identity.h"

#include <algorithm>

namespace zarvex::sim {
namespace {

constexpr uint16_t kMakerVendor = 0x3C71;
constexpr uint8_t kDescriptorPrefix[] = {0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40};

// A string record: a length byte L, and L - 2 bytes of UTF-16LE text elsewhere.
std::string RecordText(const std::vector<uint8_t>& flash, uint64_t lengthAt, uint64_t textAt) {
  const uint8_t length = FlashAt(flash, lengthAt);
  if (length < 2 || length == 0xFF) return {};
  std::string text;
  for (uint64_t i = 0; i + 1 < length - 2u && text.size() < 126; i += 2) {
    const uint16_t c = FlashLe16(flash, textAt + i);
    if (c == 0) break;
    text.push_back(static_cast<char>(c <= 0xFF ? c : '?'));
  }
  return text;
}

// Where the family's firmware keeps its device descriptor fields and its strings.
struct Locator {
  uint64_t vid = 0, pid = 0, bcd = 0;
  bool found = false;
};

Locator At(uint64_t vid, uint64_t pid, uint64_t bcd) { return {vid, pid, bcd, true}; }

// A device descriptor (either USB version) at i, as its three fields.
Locator DescriptorAt(uint64_t i) { return At(i + 8, i + 10, i + 12); }

bool PrefixAt(const std::vector<uint8_t>& flash, uint64_t i) {
  for (size_t k = 0; k < sizeof kDescriptorPrefix; ++k) {
    const uint8_t b = FlashAt(flash, i + k);
    if (k == 2 ? b > 1 : b != kDescriptorPrefix[k]) return false;
  }
  return true;
}

bool IsBootLoaderDescriptor(const std::vector<uint8_t>& flash, uint64_t i) {
  return FlashLe16(flash, i + 8) == kMakerVendor && FlashLe16(flash, i + 10) == 0x5305 && FlashLe16(flash, i + 12) >= 0xBEEF;
}

// The first descriptor in 0 .. 0xFFFF that is not the boot loader's own.
Locator ScanDescriptors(const std::vector<uint8_t>& flash) {
  const uint64_t end = std::min<uint64_t>(flash.size(), 0x10000);
  for (uint64_t i = 0; i + 14 <= end; ++i)
    if (PrefixAt(flash, i) && !IsBootLoaderDescriptor(flash, i)) return DescriptorAt(i);
  return {};
}

// The custom sector ("KRIV") of the code-bank and prefixed formats: fields and a table of
// string entries (20-bit address, the record's length byte just before the entry).
struct CustomSector {
  uint64_t at = 0;
  bool found = false;
};

std::string CustomSectorString(const std::vector<uint8_t>& flash, uint64_t c, int kind) {
  const uint8_t index = FlashAt(flash, c + 0x8D + kind);
  if (index == 0 || index == 0xFF) return {};
  const uint64_t entry = c + 0x42 + 6 * (kind - 1);
  return RecordText(flash, entry - 1, (FlashBe32(flash, entry) & 0xFFFFF) + 2);
}

// The header formats: H = word at 4; the descriptor record T at a word of H; string record
// of index i at the word H + 2 (i + bias).
struct HeaderFormat {
  uint32_t descriptorField;
  uint32_t recordBias;
};

std::string HeaderString(const std::vector<uint8_t>& flash, const HeaderFormat& f, int kind) {
  const uint64_t h = FlashBe16(flash, 4);
  const uint8_t index = FlashAt(flash, FlashBe16(flash, h + f.descriptorField) + 15 + kind);
  if (index == 0 || index == 0xFF) return {};
  const uint64_t record = FlashBe16(flash, h + 2 * (index + f.recordBias));
  return RecordText(flash, record + 1, record + 4);
}

// Strings in fixed records of `stride` bytes from `base`, string indexes after the descriptor.
std::string FixedString(const std::vector<uint8_t>& flash, uint64_t indexBase, uint64_t base, uint64_t stride, int kind) {
  const uint8_t index = FlashAt(flash, indexBase + kind);
  if (index == 0 || index == 0xFF) return {};
  const uint64_t record = base + stride * (kind - 1);
  return RecordText(flash, record + 1, record + 4);
}

}  // namespace

std::optional<UsbIdentity> FirmwareIdentity(char family, const BootResult& boot, const std::vector<uint8_t>& flash) {
  if (boot.state != RunState::Firmware) return std::nullopt;
  Locator at;
  std::string strings[4];
  auto fill = [&](auto read) {
    for (int kind = 1; kind <= 3; ++kind) strings[kind] = read(kind);
  };
  switch (family) {
    case 'h':
      at = At(0xB70A, 0xB70C, 0xB70E);
      fill([&](int k) { return FixedString(flash, 0xB70F, 0xB7E0, 96, k); });
      break;
    case 'i':
      at = At(0x678A, 0x678C, 0x678E);
      fill([&](int k) { return FixedString(flash, 0x678F, 0x7830, 80, k); });
      break;
    case 'j':
    case 'k':
    case 'm':
    case 'o':
    case 'p': {
      const HeaderFormat f = family == 'm' ? HeaderFormat{0x1A, 20} : HeaderFormat{0x16, 16};
      const uint64_t t = FlashBe16(flash, FlashBe16(flash, 4) + f.descriptorField);
      at = At(t + 0x0A, t + 0x0C, t + 0x0E);
      fill([&](int k) { return HeaderString(flash, f, k); });
      break;
    }
    case 'f':
    case 'g':
      at = FlashMatches(flash, 0xFF00, "Z<") ? At(0xFFCA, 0xFFCC, 0xFFD4) : ScanDescriptors(flash);
      break;
    case 'l':
      // The application's identity record, when its complements check; else its descriptor.
      if (FlashLe16(flash, 0xEA00) == 0x0800 && FlashLe16(flash, 0xEA06) == static_cast<uint16_t>(~FlashLe16(flash, 0xEA02)) &&
          FlashLe16(flash, 0xEA08) == static_cast<uint16_t>(~FlashLe16(flash, 0xEA04)) && FlashLe16(flash, 0xEB00) == 0x0400 &&
          FlashLe16(flash, 0xEB04) == static_cast<uint16_t>(~FlashLe16(flash, 0xEB02))) {
        UsbIdentity id{FlashLe16(flash, 0xEA02), FlashLe16(flash, 0xEA04), FlashLe16(flash, 0xEB02), {}, {}, {}};
        return id;
      }
      at = ScanDescriptors(flash);
      break;
    case 'n':
    case 'q': {
      CustomSector c;
      if (family == 'n' && boot.viaPrefix) {
        at = DescriptorAt(0x7020);
      }
      const uint64_t candidates[] = {
          family == 'n' ? uint64_t{boot.codeAddress} + 0x2000 : (FlashBe32(flash, boot.codeAddress + 0x128) & 0xFFFFF),
          family == 'n' ? 0x2000 : (FlashBe32(flash, boot.codeAddress + 0x128) & 0xFFFFF) + boot.codeAddress};
      for (uint64_t p : candidates) {
        if (FlashMatches(flash, p, "KRIV")) {
          c = {p, true};
          break;
        }
      }
      if (!c.found && !at.found) return std::nullopt;
      if (!at.found) at = At(c.at + 0x88, c.at + 0x8A, c.at + 0x8C);
      if (c.found) fill([&](int k) { return CustomSectorString(flash, c.at, k); });
      break;
    }
    default: return std::nullopt;
  }
  if (!at.found) return std::nullopt;
  UsbIdentity id{FlashLe16(flash, at.vid), FlashLe16(flash, at.pid), FlashLe16(flash, at.bcd), strings[1], strings[2], strings[3]};
  if (id.vid == 0 || id.vid == 0xFFFF) return std::nullopt;
  return id;
}

UsbIdentity RomIdentity(const ChipPreset& chip, RunState state, const std::vector<uint8_t>& flash) {
  UsbIdentity id{kMakerVendor, chip.romPid, 0x0100, {}, {}, {}};
  if (state == RunState::BootLoader) {
    id.pid = 0x5305;
    for (uint64_t i = 0; i + 14 <= 0x2000; ++i)
      if (PrefixAt(flash, i) && IsBootLoaderDescriptor(flash, i)) {
        id.bcd = FlashLe16(flash, i + 12);
        break;
      }
  }
  return id;
}

}  // namespace zarvex::sim
