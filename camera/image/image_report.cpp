// DescribeImage: the identity, envelope state and structure of an image file, read with the
// same calls the rest of the library uses, so a program shows what the tool itself will see.
#include <optional>

#include "camera/image/classify_image.h"
#include "camera/image/envelope.h"
#include "camera/image/famd_layout.h"
#include "camera/image/famh_layout.h"
#include "camera/image/header_format.h"
#include "camera/image/image_strings.h"
#include "zarvex/image.h"

namespace zarvex {
namespace {

using Pos = ImageView::Pos;

// The value a reader fills, or nothing when it fails.
template <typename T, typename... Args>
std::optional<T> ValueOf(Status (*read)(ImageView, Args..., T*), ImageView payload, Args... args) {
  // Taking the address of an overloaded reader picks its ImageView overload, because this
  // parameter's type requires an ImageView first.
  T value{};
  if (read(payload, args..., &value) != status::kOk) return std::nullopt;
  return value;
}

ImagePrefix ReadPrefix(ImageView payload) {
  // Fields are read big-endian straight from the payload, without SwapPrefix; every slot the
  // prefix holds is read, whatever slotCount says.
  ImagePrefix prefix;
  prefix.extVersion = payload.Be32(2);
  prefix.slotCount = payload.At(famh::kSlotCountOffset);
  prefix.codeCurr = payload.At(famh::kCodeCurrOffset);
  prefix.codePrev = payload.At(famh::kCodePrevOffset);
  prefix.layoutFlag = payload.At(famh::kLayoutFlagOffset);
  for (int k = 0; k < famh::kSlotsInPrefix; ++k) {
    const Pos at = famh::kFirstSlot + famh::kSlotSize * k;
    PrefixSlot& slot = prefix.slots[static_cast<size_t>(k)];
    slot.version = payload.Be32(at);
    slot.address = payload.Be32(at + famh::kSlotAddress);
    slot.updatable = payload.Be32(at + 8) != 0;
    payload.CopyOut(at + 12, slot.hash.data(), slot.hash.size());
    slot.hashValid = false;
    // A hash of all 0xFF bytes, as erased flash reads, counts as absent; any other byte makes it
    // valid.
    for (uint8_t b : slot.hash) slot.hashValid = slot.hashValid || b != 0xFF;
  }
  return prefix;
}

CodeHeader ReadCodeHeader(ImageView payload, Pos code) {
  return {payload.Be32(code + famh::kTotalSize), payload.Be32(code + famh::kAttributeAddress),
          payload.Be32(code + famh::kCustomSectorAddress), payload.Be32(code + famh::kCodeLength),
          payload.Be32(code + famh::kCodeVersion)};
}

std::optional<PrefixedLayout> DescribePrefixed(ImageView payload) {
  PrefixedLayout layout;
  // No layout when neither the prefix nor the code signature is present.
  if (GetFWType_FamH(payload, &layout.fwType, payload.size()) != status::kOk) return std::nullopt;
  if (famh::HasPrefixSignature(payload)) layout.prefix = ReadPrefix(payload);
  layout.codeOffset = ValueOf<uint32_t>(&GetFWCodeOffset_FamH, payload);
  // A kExtOnly image holds no code image, so it has no code header to read.
  if (layout.codeOffset && layout.fwType != famh::kExtOnly) layout.codeHeader = ReadCodeHeader(payload, *layout.codeOffset);
  uint32_t attribute = 0;
  // The attribute record is kept only when the reader succeeds; a secure image or one with no
  // record leaves it empty.
  if (GetFWPrefixAttrAddr(payload.data(), payload.size(), &attribute) == status::kOk) layout.attributeRecord = attribute;
  // A header whose address finds no marker answers success with position 0: no sector.
  const auto sector = ValueOf<uint32_t>(&GetFWCustomSector_FamH, payload);
  if (sector && *sector != 0) layout.customSector = sector;
  return layout;
}

CodeBankLayout DescribeCodeBank(ImageView payload) {
  CodeBankLayout layout;
  // The status is ignored: an unrecognised image keeps the 'W' the reader writes.
  GetFWType_FamD(payload, &layout.type);
  layout.codeOffset = ValueOf<uint32_t>(&GetFWCodeOffset_FamD, payload);
  layout.customSector = ValueOf<uint32_t>(&GetFWCustomSector_FamD, payload);
  // The byte right after "PRO" is taken as the version.
  if (payload.Matches(famd::kProMarker, "PRO")) layout.proVersion = payload.At(famd::kProMarker + 3);
  return layout;
}

ImageFormat FormatOf(ImageView payload, ImageCode code) {
  switch (code) {
    // Both FamH layouts share one code and differ only by the prefix signature.
    case image_code::kFamH: return famh::HasPrefixSignature(payload) ? ImageFormat::kPrefixed : ImageFormat::kCodeOnly;
    case image_code::kFamD: return ImageFormat::kCodeBank;
    case image_code::kBootLoader: return ImageFormat::kBootLoader;
    case image_code::kPlainAt8000:
    case image_code::kPlainAtB701:
    case image_code::kPlainAt6781: return ImageFormat::kFixed;
    case image_code::kModel5311:
    case image_code::kIt18K: return ImageFormat::kModel;
    // Any other code listed by FindHeaderFormat, such as kHeader16, is a header format.
    default: return FindHeaderFormat(code) ? ImageFormat::kHeader : ImageFormat::kUnknown;
  }
}

ImageLayout DescribeLayout(const OpenedImage& opened) {
  const ImageView payload = opened.Payload();
  ImageLayout layout;
  layout.code = ClassifyImage(payload);
  layout.format = FormatOf(payload, layout.code);
  layout.payloadOffset = opened.payloadOffset;
  layout.payloadLength = opened.payloadLength;
  // Only the matching family's layout is filled; the other stays empty.
  if (layout.code == image_code::kFamH) layout.prefixed = DescribePrefixed(payload);
  if (layout.code == image_code::kFamD) layout.codeBank = DescribeCodeBank(payload);
  if (const HeaderFormat* format = FindHeaderFormat(layout.code)) {
    layout.header = HeaderFormatLayout{static_cast<uint16_t>(HeaderOf(payload)),
                                 static_cast<uint16_t>(DescriptorRecordOf(payload, *format))};
  }
  layout.stringSector = ValueOf<uint32_t>(&GetStringSectorOffset, payload);
  for (int kind = string_kind::kManufacturer; kind <= string_kind::kSerialNumber; ++kind) {
    // Each kind is read separately, so a failed kind leaves its own entry empty without affecting
    // the rest.
    layout.stringIndexes[static_cast<size_t>(kind - 1)] = ValueOf<uint8_t, int>(&GetStringIndexFromBin, payload, kind);
  }
  return layout;
}

}  // namespace

const char* FwTypeName(uint8_t fwType) {
  switch (fwType) {
    case famh::kExtSecure: return "Ext secure mode";
    case famh::kExtOnly: return "Ext mode";
    case famh::kSecureCode: return "Secure mode";
    // kNonSecureCode and any value outside the four types share this name.
    default: return "Non-secure code";
  }
}

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::kPrefixed: return "prefixed";
    case ImageFormat::kCodeOnly: return "code-only";
    case ImageFormat::kCodeBank: return "code-bank";
    case ImageFormat::kHeader: return "header";
    case ImageFormat::kFixed: return "fixed";
    case ImageFormat::kBootLoader: return "boot-loader";
    case ImageFormat::kModel: return "model";
    // kUnknown, and any value outside the listed enumerators, ends up as "unknown".
    case ImageFormat::kUnknown: break;
  }
  return "unknown";
}

Status DescribeImage(const uint8_t* image, size_t length, ImageReport* report) {
  if (!report || !image) return status::kInvalidArg;
  *report = ImageReport{};
  // Only this failure is returned; later failures are recorded in the report, and the call still
  // succeeds.
  if (length > kMaxImageSize) return kImageTooLarge;  // refused unread, not a damaged envelope
  OpenedImage opened;
  const Status openStatus = OpenImage(image, length, &opened);
  // Any open failure counts as a damaged envelope, while a plain image opens with kOk and shows as
  // kNone.
  report->envelope = openStatus != status::kOk ? EnvelopeState::kDamaged
                     : opened.enveloped        ? EnvelopeState::kValid
                                               : EnvelopeState::kNone;
  // The identity is read from the raw image by its own open, and its status is recorded rather
  // than returned.
  report->identityStatus = Get_information_BIN(&report->identity, image, length);
  // The layout is described only when the envelope opened.
  if (openStatus == status::kOk) report->layout = DescribeLayout(opened);
  return status::kOk;
}

}  // namespace zarvex
