#include "zarvex/image.h"

#include <optional>

#include "camera/image/classify_image.h"
#include "camera/image/custom_sector.h"
#include "camera/image/envelope.h"
#include "camera/image/famd_layout.h"
#include "camera/image/famh_layout.h"
#include "camera/image/header_format.h"
#include "camera/image/image_strings.h"
#include "camera/image/usb_descriptor.h"
#include "camera/base/trace_log.h"

namespace zarvex {
namespace {

using Pos = ImageView::Pos;
using usb_descriptor::UsbVersion;
namespace code = image_code;

// Where the identity's fields lie in the payload. A sub-version position of none (or one
// before the start) gives 0.
struct IdentityPlaces {
  Pos vid = 0;
  Pos pid = 0;
  Pos bcd = 0;
  std::optional<Pos> subVersion;
};

IdentityPlaces DescriptorAt(Pos descriptor, std::optional<Pos> subVersion = std::nullopt) {
  return {descriptor + usb_descriptor::kVendorOffset, descriptor + usb_descriptor::kProductOffset,
          descriptor + usb_descriptor::kBcdOffset, subVersion};
}

// A header format's identity: the descriptor chosen (T + 2, or the second record's T + 0x16)
// and the sub-version just before H.
IdentityPlaces HeaderRecord(ImageView payload, const HeaderFormat& format, Pos descriptor) {
  return DescriptorAt(descriptor, HeaderOf(payload) - format.subVersionBeforeH);
}

IdentityPlaces HeaderFormatPlaces(ImageView payload, ImageCode imageCode) {
  const HeaderFormat& format = *FindHeaderFormat(imageCode);
  const Pos t = DescriptorRecordOf(payload, format);
  Pos descriptor = t + 2;
  if (imageCode == code::kHeader19 || imageCode == code::kHeader1B || imageCode == code::kHeader1A) {
    // Bit 0 of the byte after the first pointer-table target picks the first record.
    const Pos flagAt = Pos{payload.Be16(HeaderOf(payload))} + 1;
    if ((payload.At(flagAt) & 1) == 0) descriptor = t + 0x16;
  } else if (imageCode == code::kHeader17 || imageCode == code::kHeader1C) {
    // A second record for the same device with a newer release replaces the first.
    const bool sameHead = payload.Be32(t) == payload.Be32(t + 0x14);
    if (sameHead && payload.Le16(t + 0x0A) == payload.Le16(t + 0x1E) && payload.Le16(t + 0x20) == payload.Le16(t + 0x0C) &&
        payload.Le16(t + 0x22) > payload.Le16(t + 0x0E)) {
      descriptor = t + 0x16;
    }
  }
  return HeaderRecord(payload, format, descriptor);
}

// The boot-loader format: a fixed table when "Z<" marks it, else the first descriptor that is
// not the boot loader's own (the last boot-loader one when there is no other).
IdentityPlaces BootLoaderPlaces(ImageView payload) {
  if (payload.Matches(0xFF00, "Z<")) return {0xFFCA, 0xFFCC, 0xFFD4, std::nullopt};
  std::optional<Pos> last;
  for (;;) {
    const auto found = usb_descriptor::FindNth(payload, last ? *last + 1 : 0, 0x10000, UsbVersion::kEither, 0);
    if (!found) break;
    if (!usb_descriptor::IsBootLoader(payload, *found)) return DescriptorAt(*found);
    last = found;
  }
  return last ? DescriptorAt(*last) : IdentityPlaces{};
}

// Which of the scanned descriptors holds the identity: the first when the selector byte is
// 1, otherwise the second (or the only one).
std::optional<Pos> SelectedDescriptor(ImageView payload, Pos selectorAt, Pos scanEnd) {
  const uint8_t selector = payload.At(selectorAt) > 1 ? 0 : payload.At(selectorAt);
  const auto first = usb_descriptor::FindNth(payload, 0, scanEnd, UsbVersion::kEither, 0);
  if (!first || selector != 0) return first;
  const auto second = usb_descriptor::FindNth(payload, *first + 1, scanEnd, UsbVersion::kEither, 0);
  return second ? second : first;
}

IdentityPlaces FamDPlaces(ImageView payload) {
  uint32_t sector = 0;
  if (GetFWCustomSector_FamD(payload, &sector) == status::kOk) {
    return {Pos{sector} + custom_sector::kVendor, Pos{sector} + custom_sector::kProduct, Pos{sector} + custom_sector::kBcd,
            Pos{sector} + custom_sector::kSubVersion};
  }
  uint32_t codeOffset = 0;
  GetFWCodeOffset_FamD(payload, &codeOffset);
  char type = 0;
  GetFWType_FamD(payload, &type);
  const Pos subVersion = Pos{codeOffset} + famd::kSubVersionFromCode;
  if (type == 'V') return DescriptorAt(famd::kBankDescriptor, subVersion);
  const auto descriptor =
      SelectedDescriptor(payload, Pos{codeOffset} + famd::kDescriptorSelector, static_cast<Pos>(payload.size()));
  IdentityPlaces places = descriptor ? DescriptorAt(*descriptor) : IdentityPlaces{};
  if (type != 'T') places.subVersion = subVersion;
  return places;
}

IdentityPlaces FamHPlaces(ImageView payload) {
  uint32_t sector = 0;
  if (GetFWCustomSector_FamH(payload, &sector) != status::kOk) sector = 0;
  const auto descriptor = SelectedDescriptor(payload, famd::kDescriptorSelector, 0x10000);
  IdentityPlaces places = descriptor ? DescriptorAt(*descriptor) : IdentityPlaces{};
  if (sector != 0) places.subVersion = Pos{sector} + custom_sector::kSubVersion;
  return places;
}

IdentityPlaces Model5311Places(ImageView payload) {
  for (Pos i = 0x1000; i < 0x5000 && payload.Contains(i); ++i) {
    if (payload.Matches(i, {0x12, 0x01, 0x00, 0x03, 0xEF, 0x02, 0x01, 0x09})) return DescriptorAt(i);
  }
  return HeaderFormatPlaces(payload, code::kHeader26);
}

void ReadTexts(ImageIdentity* identity, const uint8_t* image, size_t length) {
  using Reader = Status (*)(const uint8_t*, size_t, char*, size_t);
  const struct {
    Reader read;
    char* out;
  } readers[] = {{&GetFWManufacturerString, identity->manufacturer},
                 {&GetFWProductString, identity->product},
                 {&GetFWSerialNumberString, identity->serial}};
  for (const auto& reader : readers) {
    const Status s = reader.read(image, length, reader.out, kImageTextMaxChars);
    if (s == status::kOk) continue;
    LOG_WRN("[0x%X] %s\r\n", static_cast<unsigned>(s), StatusText(s).c_str());
    if (s != status::kNotImplemented) break;
  }
}

}  // namespace

Status Get_information_BIN(ImageIdentity* identity, const uint8_t* image, size_t length) {
  if (!identity || !image) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  OpenedImage opened;
  if (Status s = OpenImage(image, length, &opened); s != status::kOk) return s;
  const ImageView payload = opened.Payload();
  // Nothing at all reads as erased flash and would pass for a format; it has no identity.
  if (payload.size() == 0) return status::kNoInterface;
  const ImageCode imageCode = ClassifyImage(payload);
  const bool header16 = payload.Matches(0, {0x89, 0x16});

  IdentityPlaces places;
  if (imageCode == code::kPlainAtB701) {
    places = {0xB70A, 0xB70C, 0xB70E, std::nullopt};
  } else if (imageCode == code::kHeader19 || imageCode == code::kHeader1B || imageCode == code::kHeader1A ||
             imageCode == code::kHeader17 || imageCode == code::kHeader1C || imageCode == code::kHeader26) {
    places = HeaderFormatPlaces(payload, imageCode);
  } else if (imageCode == code::kIt18K) {
    places = {0x4C, 0x40, 0x42, std::nullopt};
  } else if (imageCode == code::kModel5311) {
    places = Model5311Places(payload);
  } else if (header16 && imageCode == code::kPlainAt6781) {
    places = {0x678A, 0x678C, 0x678E, std::nullopt};
  } else if (header16) {
    // Any other image with this header (a plain or prefixed one that also starts so) reads
    // its identity the header way.
    const HeaderFormat& format = *FindHeaderFormat(code::kHeader16);
    places = HeaderRecord(payload, format, DescriptorRecordOf(payload, format) + 2);
  } else if (imageCode == code::kBootLoader) {
    places = BootLoaderPlaces(payload);
  } else if (imageCode == code::kFamD) {
    places = FamDPlaces(payload);
  } else if (imageCode == code::kFamH) {
    uint8_t type = 0;
    if (GetFWType_FamH(payload, &type, payload.size()) == status::kOk && type == famh::kExtOnly) return status::kOk;
    places = FamHPlaces(payload);
  } else if (imageCode == code::kUnknown) {
    return status::kNoInterface;
  }

  identity->vid = payload.Le16(places.vid);
  identity->pid = payload.Le16(places.pid);
  identity->bcd = payload.Le16(places.bcd);
  const bool hasSubVersion = places.subVersion && *places.subVersion > 0 && *places.subVersion != 0xFFFF;
  identity->subVersion = hasSubVersion ? payload.Be16(*places.subVersion) : 0;

  ReadTexts(identity, image, length);
  return status::kOk;
}

}  // namespace zarvex
