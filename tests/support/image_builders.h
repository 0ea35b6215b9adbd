// Small builders that lay out each image format the library reads: headers, descriptors,
// string records, custom sectors and prefixes. Tests, fuzz seeds and the documentation's
// examples are all generated from these, so no opaque binary is ever checked in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarvex::test {

using Bytes = std::vector<uint8_t>;

// What a built image should identify as.
struct Identity {
  uint16_t vid = 0;
  uint16_t pid = 0;
  uint16_t bcd = 0;
  uint16_t subVersion = 0;
  std::string manufacturer;
  std::string product;
  std::string serial;
};

inline Identity SampleIdentity(uint16_t vid = 0x1D6B, uint16_t pid = 0x0102, uint16_t bcd = 0x0315) {
  return {vid, pid, bcd, 0x0A0B, "Acme Optics", "Line Cam 2", "SN0042"};
}

class ImageBuilder {
 public:
  explicit ImageBuilder(size_t size, uint8_t fill = 0x00) : bytes_(size, fill) {}

  ImageBuilder& Put(size_t pos, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) Byte(pos++, v);
    return *this;
  }
  ImageBuilder& Text(size_t pos, std::string_view text) {
    for (char c : text) Byte(pos++, static_cast<uint8_t>(c));
    return *this;
  }
  ImageBuilder& Byte(size_t pos, uint8_t value) {
    if (pos >= bytes_.size()) bytes_.resize(pos + 1, 0x00);
    bytes_[pos] = value;
    return *this;
  }
  ImageBuilder& Be16(size_t pos, uint16_t v) { return Put(pos, {uint8_t(v >> 8), uint8_t(v)}); }
  ImageBuilder& Le16(size_t pos, uint16_t v) { return Put(pos, {uint8_t(v), uint8_t(v >> 8)}); }
  ImageBuilder& Be32(size_t pos, uint32_t v) {
    return Put(pos, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  }

  // An 18-byte USB device descriptor (class 0xEF/2/1, 64-byte packets) with string indexes
  // 1, 2, 3; usbMajor 3 gives the USB 3 form (packet-size byte 9).
  ImageBuilder& Descriptor(size_t pos, uint16_t vid, uint16_t pid, uint16_t bcd, uint8_t usbMinor = 0x00,
                           uint8_t usbMajor = 0x02) {
    Put(pos, {0x12, 0x01, usbMinor, usbMajor, 0xEF, 0x02, 0x01, uint8_t(usbMajor == 3 ? 0x09 : 0x40)});
    Le16(pos + 8, vid).Le16(pos + 10, pid).Le16(pos + 12, bcd);
    return Put(pos + 14, {1, 2, 3, 1});
  }
  ImageBuilder& BootLoaderDescriptor(size_t pos, uint16_t bcd = 0xBEEF) { return Descriptor(pos, 0x3C71, 0x5305, bcd); }

  // 0x00, L, L, 0x03, UTF-16LE text.
  ImageBuilder& LengthPrefixedString(size_t pos, std::string_view text) {
    const uint8_t length = uint8_t(2 + 2 * text.size());
    Put(pos, {0x00, length, length, 0x03});
    return Utf16(pos + 4, text);
  }
  // L, 0x03, UTF-16LE text.
  ImageBuilder& BareString(size_t pos, std::string_view text) {
    Put(pos, {uint8_t(2 + 2 * text.size()), 0x03});
    return Utf16(pos + 2, text);
  }
  ImageBuilder& Utf16(size_t pos, std::string_view text) {
    for (char c : text) Put(pos, {uint8_t(c), 0x00}), pos += 2;
    return *this;
  }

  // A custom sector at pos: marker, string table (strings stored in the sector itself at
  // 0x200, 0x240, 0x280), device descriptor and sub-version.
  ImageBuilder& CustomSector(size_t pos, const Identity& id) {
    Text(pos, "KRIV");
    const std::string* texts[] = {&id.manufacturer, &id.product, &id.serial};
    for (int k = 0; k < 3; ++k) {
      const size_t at = pos + 0x200 + 0x40 * size_t(k);
      BareString(at, *texts[k]);
      Byte(pos + 0x41 + 6 * size_t(k), uint8_t(2 + 2 * texts[k]->size()));
      Be32(pos + 0x42 + 6 * size_t(k), uint32_t(at));
    }
    Descriptor(pos + 0x80, id.vid, id.pid, id.bcd);
    return Be16(pos + 0x92, id.subVersion);
  }

  const Bytes& bytes() const { return bytes_; }
  Bytes Build() const { return bytes_; }

 private:
  Bytes bytes_;
};

// ---- Formats ----------------------------------------------------------------------------

// Header formats: 0x89, second byte, H at 4. The pointer table at H holds the descriptor
// record T (two bytes and a descriptor, a second record 0x14 later), the string sector and
// the string records; the sub-version lies just before H.
struct HeaderLayout {
  uint8_t second;          // 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C or 0x26
  int descriptorField;     // 0x16, or 0x1A for 0x26
  int recordBias;          // 16, 15 for 0x16, 20 for 0x26
  int subVersionBeforeH;   // 2, or 4 for 0x26
};

inline HeaderLayout HeaderLayoutFor(uint8_t second) {
  if (second == 0x16) return {second, 0x16, 15, 2};
  if (second == 0x26) return {second, 0x1A, 20, 4};
  return {second, 0x16, 16, 2};
}

inline constexpr size_t kHeaderH = 0x40;
inline constexpr size_t kHeaderRecordT = 0x300;
inline constexpr size_t kHeaderStringSector = 0x1000;

inline ImageBuilder HeaderImage(uint8_t second, const Identity& id, bool firstRecordFlag = true) {
  const HeaderLayout layout = HeaderLayoutFor(second);
  ImageBuilder b(0x2000);
  b.Put(0, {0x89, second}).Be16(4, kHeaderH);
  b.Be16(kHeaderH - size_t(layout.subVersionBeforeH), id.subVersion);
  // The first pointer leads to the flag byte that picks the record of some formats.
  b.Be16(kHeaderH, 0x280).Byte(0x281, firstRecordFlag ? 1 : 0);
  b.Be16(kHeaderH + size_t(layout.descriptorField), kHeaderRecordT);
  b.Descriptor(kHeaderRecordT + 2, id.vid, id.pid, id.bcd);
  const std::string* texts[] = {&id.manufacturer, &id.product, &id.serial};
  for (int index = 1; index <= 3; ++index) {
    const size_t record = kHeaderStringSector + 0x40 * size_t(index - 1);
    b.Be16(kHeaderH + 2 * size_t(index + layout.recordBias), uint16_t(record));
    b.LengthPrefixedString(record, *texts[index - 1]);
  }
  return b;
}

// A header image whose string records each open a sector of their own: index i's record at
// the string-table base (the word at H + tableField, 0x1000) + i x 4096, where the word table
// names it too; header word 0 (the custom data) is the first record's sector.
inline ImageBuilder RecordSectorImage(uint8_t second, int tableField, const Identity& id) {
  const HeaderLayout layout = HeaderLayoutFor(second);
  constexpr size_t kBase = 0x1000;
  ImageBuilder b(0x5000, 0xFF);
  b.Put(0, {0x89, second}).Be16(4, kHeaderH).Be16(kHeaderH + size_t(tableField), uint16_t(kBase));
  b.Be16(kHeaderH + size_t(layout.descriptorField), kHeaderRecordT);
  b.Put(kHeaderRecordT, {0x00, 0x14}).Descriptor(kHeaderRecordT + 2, id.vid, id.pid, id.bcd);
  b.Be16(kHeaderH + 2 * size_t(layout.recordBias), uint16_t(kBase + 0x1000));  // header word 0 on every layout
  const std::string* texts[] = {&id.manufacturer, &id.product, &id.serial};
  for (int index = 1; index <= 3; ++index) {
    const size_t record = kBase + 0x1000 * size_t(index);
    b.Be16(kHeaderH + 2 * size_t(index + layout.recordBias), uint16_t(record));
    b.LengthPrefixedString(record, *texts[index - 1]);
  }
  return b;
}

// Fixed-offset format with the descriptor at 0xB702 and strings every 96 bytes from 0xB7E0.
inline ImageBuilder PlainB701Image(const Identity& id) {
  ImageBuilder b(0xC000);
  b.Byte(0xB701, 0x12).Descriptor(0xB702, id.vid, id.pid, id.bcd);
  b.LengthPrefixedString(0xB7E0, id.manufacturer).LengthPrefixedString(0xB840, id.product);
  return b.LengthPrefixedString(0xB8A0, id.serial);
}

// Fixed-offset format with the descriptor at 0x6782 and strings every 80 bytes from 0x7830;
// withHeader also starts it 0x89 0x16.
inline ImageBuilder Plain6781Image(const Identity& id, bool withHeader) {
  ImageBuilder b(0x8000);
  if (withHeader) b.Put(0, {0x89, 0x16});
  b.Put(0x6780, {0x00, 0x12}).Descriptor(0x6782, id.vid, id.pid, id.bcd);
  b.LengthPrefixedString(0x7830, id.manufacturer).LengthPrefixedString(0x7880, id.product);
  return b.LengthPrefixedString(0x78D0, id.serial);
}

// Boot-loader image: its own descriptor near the start, the application's at 0x3000; with
// the "Z<" table, the identity and strings at the top of the first 64 KB.
inline ImageBuilder BootLoaderImage(const Identity& id, bool withTable) {
  ImageBuilder b(0x10000);
  b.BootLoaderDescriptor(0x180);
  b.Descriptor(0x3000, id.vid, id.pid, id.bcd);
  if (withTable) {
    b.Text(0xFF00, "Z<");
    b.LengthPrefixedString(0xFF02, id.manufacturer).LengthPrefixedString(0xFF44, id.product);
    b.LengthPrefixedString(0xFF86, id.serial);
    b.Le16(0xFFCA, id.vid).Le16(0xFFCC, id.pid).Le16(0xFFD4, id.bcd);
  }
  return b;
}

// The "5311" model image with a USB 3 descriptor.
inline ImageBuilder Model5311Image(const Identity& id) {
  ImageBuilder b(0x6000);
  b.Text(0x0B, "5311");
  return b.Descriptor(0x1800, id.vid, id.pid, id.bcd, 0x00, 0x03);
}

// The 18 KB format: 0x89 0x1A with "IT" at 0x3E and exactly 0x4800 bytes.
inline ImageBuilder It18KImage(const Identity& id) {
  ImageBuilder b(0x4800);
  b.Put(0, {0x89, 0x1A}).Text(0x3E, "IT");
  return b.Le16(0x4C, id.vid).Le16(0x40, id.pid).Le16(0x42, id.bcd);
}

// Code-bank format. 'S': "CY" at 0x100; 'U': "DZ" at 0x100; 'T': also "CY" at 0x7000;
// 'V': the same with a non-zero type byte, code at 0x8000 and the bank descriptor at 0x7020.
// withSector adds the custom sector 0x2000 after the code.
inline ImageBuilder FamDImage(char type, const Identity& id, bool withSector) {
  const size_t code = type == 'V' ? 0x8000 : 0;
  ImageBuilder b(code + 0x4000);
  b.Text(0x100, type == 'U' ? "DZ" : "CY");
  if (type == 'T' || type == 'V') b.Text(0x7000, "CY").Byte(0x7041, type == 'V' ? 1 : 0);
  if (type == 'V') b.Descriptor(0x7020, id.vid, id.pid, id.bcd);
  b.Text(0x6000, "PRO").Byte(0x6003, 7);
  if (withSector) {
    b.CustomSector(code + 0x2000, id);
  } else if (type != 'V') {
    b.Descriptor(0x1000, id.vid, id.pid, id.bcd);  // found by a scan
  }
  return b;
}

// Prefixed-format code image at base: signature, attribute address, custom-sector address
// (as stored, flags in the top byte), code length and version.
inline void FamHCodeHeader(ImageBuilder& b, size_t base, uint32_t customSectorAddress, uint32_t attributeAddress,
                           uint32_t version = 0x00010002) {
  b.Put(base + 0x100, {0x95, 0x27});
  b.Be32(base + 0x120, 0x2000).Be32(base + 0x124, attributeAddress).Be32(base + 0x128, customSectorAddress);
  b.Be32(base + 0x12C, 0x1800).Be32(base + 0x130, version);
}

// A code-only image (no prefix): code header at 0, custom sector at 0x1000 whose address in
// the header is absolute (the flash address the code would have after a 0x3000-byte prefix
// unit) when flashAddressed, image-relative otherwise.
inline ImageBuilder FamHCodeOnlyImage(const Identity& id, bool flashAddressed, uint32_t attributeAddress = 0xFFFFFFFF) {
  ImageBuilder b(0x2000);
  const uint32_t base = flashAddressed ? 0x3000 : 0;
  FamHCodeHeader(b, 0, 0x1000 + base, attributeAddress);
  return b.CustomSector(0x1000, id);
}

// 100-byte prefix: signature, Ext version, slot count, current and previous slot, layout flag,
// slot 0 at slot0Address and slot 1 at 0x20000.
inline void FamHPrefix(ImageBuilder& b, uint8_t codeCurr, uint8_t layoutFlag, uint32_t slot0Address = 0x3000) {
  b.Put(0, {0x95, 0x28}).Be32(2, 0x00000105).Put(6, {2, codeCurr, 0xFF, 0, 0, layoutFlag});
  b.Be32(12, 0x00010002).Be32(16, slot0Address).Be32(20, 1);
  b.Be32(56, 0x00010001).Be32(60, 0x20000).Be32(64, 1);
}

// A full prefixed image: prefix, boot code (which carries the code signature at 0x100 too),
// code image at 0x3000 with its custom sector at 0x4000 (absolute address when the layout
// flag is 1, relative to the code otherwise).
inline ImageBuilder FamHPrefixedImage(const Identity& id, uint8_t codeCurr = 0, uint8_t layoutFlag = 1) {
  ImageBuilder b(0x6000);
  FamHPrefix(b, codeCurr, layoutFlag);
  b.Put(0x100, {0x95, 0x27}).Be32(0x124, 0xFFFFFFFF);
  FamHCodeHeader(b, 0x3000, layoutFlag == 1 ? 0x4000 : 0x1000, 0xFFFFFFFF);
  return b.CustomSector(0x4000, id);
}

}  // namespace zarvex::test
