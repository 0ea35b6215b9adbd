// The download worker body: the flash checks, the image as the camera will get it (its own data
// and the strings to burn carried in), the library's download, the restart and the result.
#include <algorithm>
#include <atomic>
#include <optional>
#include <random>

#include "app/cameras/chip_rules.h"
#include "app/operations/flash_prefix.h"
#include "app/operations/operations.h"
#include "app/reporting/result_codes.h"
#include "app/settings/keep_data.h"
#include "app/strings/string_burn.h"
#include "platform/os/clock.h"

namespace zarvex::app {
namespace {

constexpr uint8_t kUnknownFlashStandIn = 0x2C;  // the part assumed when the camera cannot say
constexpr uint8_t kNoFlashType = 0x4B;
constexpr uint8_t kPrefixPatchOption = 0x87;    // the option byte of a rework or a shop-floor line
constexpr uint32_t kSectorBytes = 4096;
constexpr uint32_t kResetSettleMs = 100;

// The library reports progress through a plain function.
std::atomic<int> g_progress{0};
void OnProgress(int percent) { g_progress = percent; }

uint32_t RandomNumber() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return generator();
}

}  // namespace

int Operations::Progress() const { return g_progress; }

bool Operations::PrefixMatchesCamera(const std::vector<uint8_t>& image, uint8_t flashType) {
  std::vector<uint8_t> sector(kSectorBytes, 0xFF);
  auto stop = [&](const char* text) {
    text_ += text;
    log_.Append(text);
    return false;
  };
  if (Camera().Upload_Sector(sector.data(), 0, flashType) != 0) {
    return stop("Cannot read device information, stop. \r\n");
  }
  if (!FlashPrefixesMatch(sector.data(), image.data())) {
    return stop("** Cannot download FW to this device, please contact vendor.\r\n");
  }
  return true;
}

bool Operations::KeptSectorsReadable(uint8_t flashType) {
  std::vector<uint8_t> sector(kSectorBytes);
  for (uint32_t start : ReadKeepDataStarts(SettingsPath())) {
    if (Status s = Camera().Upload_Sector(sector.data(), start / kSectorBytes, flashType)) {
      surface_.ShowStatus(static_cast<uint32_t>(s));
      text_ += "Keep specify data fail, stop \r\n";
      return false;
    }
  }
  return true;
}

Status Operations::WriteSerialOnly() {
  // The one string the camera takes: the manufacturer string before the serial-number
  // descriptor before the SN; the product string is never written into a camera.
  std::optional<StringKind> chosen;
  for (StringKind kind : {StringKind::kManufacturer, StringKind::kSerialDescriptor, StringKind::kModuleSerial}) {
    if (settings_.String(kind).burn != 0) {
      chosen = kind;
      break;
    }
  }
  if (!chosen) {
    // Nothing to write is no success; the camera is left as it is and nothing is used up.
    log_.Append("No string is set to burn, nothing written.\r\n");
    return status::kInvalidArg;
  }
  // Every value to burn is computed and used up first, as for a download.
  std::string value;
  bool computed = false;
  StringBurn burn{settings_, shopFloor_, log_, &RandomNumber, serialArgument_};
  const int s = BurnStrings(burn, [&](StringKind kind, const std::string& next) {
    if (kind == *chosen) value = next, computed = true;
    return 0;
  });
  if (s != 0 || !computed) {
    // A value that could not be made is never replaced by a stale or empty one.
    log_.Append("Update string fail, skip.\r\n");
    return status::kFail;
  }
  // No separate switch into the boot ROM first: each writer brings the chip into its ROM itself
  // once it has found the string, and a switch before that erases, on some chips, the header
  // the writer finds the string by: the write then failed with that header gone.
  switch (*chosen) {
    case StringKind::kManufacturer:
      return Camera().SetManufacturerString(value.c_str(), value.size(), false);
    case StringKind::kSerialDescriptor:
      return Camera().SetSerialNumberString(value.c_str(), value.size(), false);
    default:
      return Camera().SetSNString(value.c_str(), value.size());
  }
}

void Operations::BurnStringsInto(std::vector<uint8_t>& image, size_t& length) {
  std::vector<uint8_t> burned = image;
  size_t burnedLength = length;
  const bool glitch = settings_.snGlitch != 0;
  StringBurn burn{settings_, shopFloor_, log_, &RandomNumber, serialArgument_};
  const int s = BurnStrings(burn, [&](StringKind kind, const std::string& value) {
    Status written = status::kOk;
    switch (kind) {
      case StringKind::kManufacturer:
        written = Camera().SetFWManufacturerString(&burned, &burnedLength, value.c_str(), value.size(), glitch);
        break;
      case StringKind::kSerialDescriptor:
        written = Camera().SetFWSerialNumberString(&burned, &burnedLength, value.c_str(), value.size(), glitch);
        break;
      case StringKind::kProduct:
        written = Camera().SetFWProductString(&burned, &burnedLength, value.c_str(), value.size(), glitch);
        break;
      case StringKind::kModuleSerial:
        written = Camera().SetFWSNString(&burned, &burnedLength, value.c_str(), value.size());
        break;
    }
    if (written != status::kOk) surface_.ShowStatus(static_cast<uint32_t>(written));
    return written == status::kOk ? 0 : 1;
  });
  if (s != 0) {
    log_.Append("Update string fail, skip.\r\n");
    return;
  }
  image = std::move(burned);
  length = burnedLength;
}

int Operations::DownloadBody() {
  if (!cameras_.Current()) {
    text_ += "No Camera\r\n";
    return result::kDeviceNotFound;
  }
  g_progress = 0;
  const StationChipRules rules = RulesForChip(Readout().chipCode);
  uint8_t flashType = Readout().flashType;
  const bool noFlashType = rules.flashTypeOptional && (flashType == 0 || flashType == kNoFlashType);
  if (noFlashType) {
    flashType = 0;
  } else if (flashType == 0) {
    text_ += "Unknown flash type! \r\n";
    log_.Append("[WARNING] Unknown flash type! \r\n");
    flashType = kUnknownFlashStandIn;
  }
  if (!noFlashType) {
    if (rules.comparesPrefix && !PrefixMatchesCamera(cameras_.Image().buffer, flashType)) return result::kUnknownError;
    if (cameras_.ReloadImage() != result::kSuccess) return Finish(result::kFwLoadFail);
  }
  const int eraseAll = settings_.EraseImageSizeOnly() ? 0 : 1;
  if (flashType == 0) flashType = kUnknownFlashStandIn;

  // The camera gets a copy: what is carried into it never reaches the loaded image.
  std::vector<uint8_t> image = cameras_.Image().buffer;
  size_t length = cameras_.Image().length;
  uint8_t option = settings_.shopFloorEnable == 1 ? kPrefixPatchOption : 0;
  if (settings_.rework) {
    Camera().ReworkFW(&image, &length, flashType, 0);
    Camera().ReworkFW(&image, &length, flashType, 1);
    option = kPrefixPatchOption;
  }
  if (settings_.keepAutoShading) {
    std::vector<uint8_t> shaded = image;
    size_t shadedLength = length;
    if (Camera().KeepDeviceShadingTable(&shaded, &shadedLength, flashType) == status::kOk) {
      image = std::move(shaded);
      length = shadedLength;
    } else {
      log_.Append("Keep shading table fail, skip.\r\n");
    }
  }
  if (!KeptSectorsReadable(flashType)) return Finish(result::kDownloadFail);
  shopFloor_.ReadName();

  Status s = status::kOk;
  if (settings_.downloadSnOnly) {
    s = WriteSerialOnly();
  } else {
    const bool anyBurn = std::any_of(settings_.strings.begin(), settings_.strings.end(),
                                     [](const StringSettings& k) { return k.burn != 0; });
    if (anyBurn && settings_.rework != 1) BurnStringsInto(image, length);
    uint8_t progress = 0;
    s = Camera().Download_FW(image.data(), length, flashType, 0, 0, nullptr, &progress, 0, eraseAll, &OnProgress,
                             &option);
  }

  if (s == status::kOk) {
    log_.Append("Reset device\r\n");
    Camera().Reset();
  } else {
    log_.Append("Skip reset device\r\n");
  }
  platform::Sleep(kResetSettleMs);
  surface_.ShowStatus(static_cast<uint32_t>(s));
  shopFloor_.DeleteInput();

  int code = result::kSuccess;
  if (s != status::kOk) {
    text_ += "Download Failed\r\n";
    code = result::kDownloadFail;
    if (s == status::kDowngrade) log_.Append("** You can't downgrade FW\r\n");
  } else {
    text_ += "Download Success\r\n";
  }
  log_.Append("Download progress finished\r\n");
  return Finish(code);
}

}  // namespace zarvex::app
