#include "camera/chip/chip_recognition.h"

#include <string>

#include "camera/base/library_settings.h"
#include "camera/chip/chip_codes.h"
#include "camera/chip/chip_traits.h"
#include "camera/chip/isp_registers.h"
#include "camera/base/spi_chip_select.h"
#include "camera/base/trace_log.h"
#include "camera/link/xu_controls.h"

namespace zarvex {
namespace {

using namespace chip_code;

constexpr uint16_t kRegModel = 0x209E;           // 0x3E on the 5310
constexpr uint16_t kReg5310Variant = 0x20A1;     // bit 7: the 'u' variant
constexpr uint16_t kReg5310Running = 0x209F;     // 0 while the 5310 runs its boot ROM
constexpr uint16_t kRegCarProbeA = 0x041B;       // 13 ...
constexpr uint16_t kRegCarProbeB = 0x04D2;       // ... and 8 on the 5308 car variant
constexpr uint16_t kReg5305Probe = 0x20D0;       // 0x10 on the 5305
constexpr uint8_t kModel5310 = 0x3E;
constexpr uint32_t kCarProbeLength = 4;

struct UsbIdentity {
  uint16_t vid, pid;
  int rev;  // -1: any
};
// Cameras whose 5310 in its boot ROM is always the 't' variant.
constexpr UsbIdentity k5310TIdentities[] = {
    {0x0408, 0x5349, -1}, {0x04F2, 0xB6C8, -1}, {0x5423, 0x13D3, -1}, {0x212D, 0x5986, -1}, {0x3C71, 0x0B19, 0x0100}};

struct Override {
  uint8_t code, sub;
  const char* text;
};
// "ICT" | "ICType" values 1..9; value 10 (the 5310) reads its variant register.
constexpr Override kOverrides[] = {
    {k5301, k5301, "Select 5301\r\n"}, {k5302, k5302, "Select 5302\r\n"}, {k5303, k5303, "Select 5303\r\n"},
    {k5304, k5304, "Select 5304\r\n"}, {k5306, k5306, "Select 5306\r\n"}, {k5307, k5307, "Select 5307\r\n"},
    {k5308, k5308, "Select 5308\r\n"}, {k5308, kSub5308Car, "Select 5308 car\r\n"}, {k5309, kSub5309, "Select 5309\r\n"}};
constexpr int kOverride5310 = 10;

void Set(ExtDevice& ext, uint8_t code, uint8_t sub) {
  ext.ChipCode = code;
  ext.ChipSubCode = sub;
}

int Setting(const char* section, const char* key) { return LibrarySetting(section, key); }

bool Is5310TIdentity(uint16_t vid, uint16_t pid, uint16_t rev) {
  if (vid == 0 || pid == 0) return false;
  for (const UsbIdentity& id : k5310TIdentities)
    if (id.vid == vid && id.pid == pid && (id.rev < 0 || id.rev == rev)) return true;
  return false;
}

Status Read5310Variant(core& context, uint8_t* sub) {
  uint8_t value = 0;
  const Status s = context.ReadRegister(kReg5310Variant, &value);
  if (s == status::kOk) *sub = (value & 0x80) ? kSub5310U : kSub5310T;
  return s;
}

// The IC identifier decides once the variant registers have named no chip.
void DecideByIdentifier(core& context, uint8_t ic, uint8_t variant) {
  ExtDevice& ext = *context.pExt();
  const uint8_t high = ic >> 4;
  switch (high) {
    case 0x6:
      Set(ext, kOlder6x, kOlder6x);
      SetSpiChipSelectLevel(TraitsOfChip(kOlder6x).spiChipSelectLevel);
      return;
    case 0x9:
      Set(ext, kOlder9x, kOlder9x);
      SetSpiChipSelectLevel(TraitsOfChip(kOlder9x).spiChipSelectLevel);
      return;
    case 0x8: Set(ext, k5301, k5301); return;
    case 0xA: {
      uint8_t probe = 0;
      const bool is5305 = context.ReadRegister(kReg5305Probe, &probe) == status::kOk && probe == 0x10;
      Set(ext, is5305 ? k5305 : k5302, is5305 ? k5305 : k5302);
      return;
    }
    case 0xB: Set(ext, k5303, k5303); return;
    case 0xC:
      if (variant == 4) Set(ext, k5308, kSub5308Car);
      else if (variant == 2) Set(ext, k5308, kSub5308R);
      else Set(ext, k5304, k5304);
      return;
    case 0xD: Set(ext, k5306, k5306); return;
    case 0xE: Set(ext, k5304, k5304); return;
    default: break;
  }
  if (ic == 0x00 || ic == 0x0E || ic == 0x0F || ic % 2 == 0) Set(ext, k5307, k5307);
  else Set(ext, k5309, kSub5309);
}

// The register steps; answers with the codes set (or still 'd') and the status reached.
Status Identify(core& context, uint8_t ic, uint16_t vid, uint16_t pid, uint16_t rev) {
  ExtDevice& ext = *context.pExt();
  uint8_t value = 0;
  Status s = context.ReadRegister(kRegModel, &value);
  if (s != status::kOk) return s;
  if (value == kModel5310) {
    ext.ChipCode = k5310;
    if ((s = Read5310Variant(context, &ext.ChipSubCode)) != status::kOk) return s;
    if ((s = context.ReadRegister(kReg5310Running, &value)) != status::kOk) return s;
    if (value == 0 && Is5310TIdentity(vid, pid, rev)) ext.ChipSubCode = kSub5310T;
    return status::kOk;
  }

  uint8_t variant = 0;
  if ((s = context.ReadRegister(isp_reg::kChipVariant, &variant)) != status::kOk) return s;
  if (variant == 5) {
    Set(ext, k5309, kSub5309);
    SetSpiChipSelectLevel(0);
    return status::kOk;
  }
  if (variant == 6) {
    Set(ext, k5310, kSub5310T);
    return status::kOk;
  }
  uint8_t probeA = 0, probeB = 0;
  if ((s = context.ReadRegister(kRegCarProbeA, &probeA)) != status::kOk) return s;
  if ((s = context.ReadRegister(kRegCarProbeB, &probeB)) != status::kOk) return s;
  if ((probeA == 13 && probeB == 8) || ic == 0x1F) {
    Set(ext, k5308, kSub5308Car);
    return status::kOk;
  }
  // Only the car variant has control 17; a chip without it fails the query, which means "not
  // the car variant", never a failed recognition.
  uint32_t length = 0;
  if (ext.GetXULength(xu::XU_VARIANT_PROBE, &length) == status::kOk && length == kCarProbeLength) {
    Set(ext, k5308, kSub5308Car);
    return status::kOk;
  }
  DecideByIdentifier(context, ic, variant);
  return status::kOk;
}

// The settings file may force a chip; "ICType" runs after "ForceMCM" and wins.
// A read of the 5310 variant that succeeds on a retry leaves the recognition's own status.
Status ApplyOverrides(core& context, Status result) {
  ExtDevice& ext = *context.pExt();
  Status readStatus = status::kOk;
  for (int attempt = 0; attempt < kChipOverrideAttempts; ++attempt) {
    if (Setting("TEST", "ForceMCM") == 1) {
      LOG_WRN("Force 5305MCM mode!\r\n");
      Set(ext, k5305, k5305);
    }
    const int value = Setting("SETTING", "ICT") | Setting("DEBUG", "ICType");
    if (value >= 1 && value < kOverride5310) {
      const Override& o = kOverrides[value - 1];
      LOG_DBG("%s", o.text);
      Set(ext, o.code, o.sub);
      return result;
    }
    if (value != kOverride5310) return result;
    LOG_DBG("Select 5310\r\n");
    ext.ChipCode = k5310;
    readStatus = Read5310Variant(context, &ext.ChipSubCode);
    if (readStatus == status::kOk) return result;
    LOG_STATUS(readStatus);
  }
  return readStatus;
}

void AnnounceChip(uint8_t code) {
  if (Setting("DEBUG", "whoareyou") == 0 || code < k5301 || code > k5310) return;
  LOG_DBG("QMDX_%d\r\n", 5301 + (code - k5301));
}

}  // namespace

Status RecognizeChip(core& context, uint8_t ic, uint16_t vid, uint16_t pid, uint16_t rev) {
  if (!context.pExt()) {
    LOG_ERR("pExt is NULL\r\n");
    return status::kPointer;
  }
  ExtDevice& ext = *context.pExt();
  // The sub-code is cleared too, so a camera opened again never keeps its previous variant.
  Set(ext, kNotRecognised, kNotRecognised);
  SetSpiChipSelectLevel(0);
  context.Device().VID = vid;
  context.Device().PID = pid;
  context.Device().REV = rev;

  Status result = Identify(context, ic, vid, pid, rev);
  if (ext.ChipCode == kNotRecognised) {
    Set(ext, kGeneric, kGeneric);
    result = status::kOk;
  }
  result = ApplyOverrides(context, result);
  AnnounceChip(ext.ChipCode);
  return result;
}

}  // namespace zarvex
