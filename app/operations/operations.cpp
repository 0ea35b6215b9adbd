/*
 * Runs the checks before each flash operation and the entry points that call the worker bodies.
 * Fail and Finish store the code and answer the PASS/NG file; only Fail also logs text. A check
 * that returns false has already left its code in resultCode_, which its caller returns. Download
 * checks, in order, the image, the camera, write protection, streaming and the download
 * preconditions. Dump and Erase check streaming only when a camera is present and leave a missing
 * camera to their bodies. Each entry point clears text_ first and appends it to the log after the
 * body.
 */
#include "app/operations/operations.h"

#include <algorithm>
#include <filesystem>

#include "app/cameras/chip_rules.h"
#include "app/cameras/image_family.h"
#include "app/reporting/result_codes.h"
#include "platform/os/clock.h"
#include "platform/os/keystate.h"
#include "zarvex/image.h"

namespace zarvex::app {
namespace {

constexpr uint16_t kStreamingRegister = 0x2509;
constexpr uint16_t kSecondStreamingRegister = 0x250C;
constexpr uint16_t kChipOptionRegister = 0x20A1;
constexpr uint16_t kPinOutputEnable = 0x2041;
constexpr uint16_t kPinOutputLevel = 0x2043;
constexpr uint32_t kPinSettleMs = 50;
// The factory's switch that lets any image onto the chips that check an image's owner.
constexpr const char* kFactoryModeFile = "C:\\QMDX_factory_mode.txt";

struct IdentityRow {
  uint16_t vid, pid, bcd, subVersion;
};
// Cameras whose image-owner check first sets 0x04AA.
constexpr IdentityRow kOwnerCheckQuirks[] = {{0x04F2, 0xB6C8, 3, 0x3091}, {0x0408, 0x5349, 3, 0x3101}};

}  // namespace

int Operations::Fail(int code, const std::string& text) {
  resultCode_ = code;
  log_.Append(text);
  shopFloor_.WriteResult(code);
  return code;
}

int Operations::Finish(int code) {
  resultCode_ = code;
  shopFloor_.WriteResult(code);
  return code;
}

bool Operations::CheckWriteProtection() {
  // Only a result of exactly 1 counts as protected; any other value lets the operation go on
  // without touching resultCode_.
  if (Camera().CheckWriteProtected() != 1) return true;
  resultCode_ = result::kDeviceProtected;
  log_.Append("\r\n *** This device is protected *** \r\n");
  if (settings_.unlockSf != 0) {
    log_.Append("Try unlock for you ");
    // A mask of 0 skips both register writes, but the settle wait still runs before the second
    // check.
    if (uint8_t mask = RulesForChip(Readout().chipCode).unlockPinMask) {
      Camera().SetRegister(kPinOutputEnable, mask);
      Camera().SetRegister(kPinOutputLevel, mask);
    }
    platform::Sleep(kPinSettleMs);
    if (Camera().CheckWriteProtected() == 1) {
      // The operation ends here; the shop floor still learns why.
      Fail(result::kDeviceProtected, "FAIL\r\n");
      return false;
    }
    log_.Append("OK\r\n");
  }
  // Reached both after a successful unlock and with unlocking switched off; either way resultCode_
  // still holds kDeviceProtected when it is written.
  shopFloor_.WriteResult(resultCode_);
  return true;
}

bool Operations::CheckNotStreaming() {
  // Holding Shift+Ctrl skips the streaming check entirely.
  if (platform::IsShiftCtrlDown()) return true;
  uint8_t first = 0, second = 0;
  Camera().GetRegister(kStreamingRegister, &first);
  if (RulesForChip(Readout().chipCode).secondStreamingRegister) Camera().GetRegister(kSecondStreamingRegister, &second);
  // Streaming means a nonzero high nibble in 0x2509 or a nonzero second register. For example,
  // 0x10 fails and 0x0F passes. The second register stays 0 on chips that do not read it.
  if ((first & 0xF0) == 0 && second == 0) return true;
  Fail(result::kDevicePreviewing, "Fail, please stop preview first.\r\n");
  return false;
}

int Operations::Download() {
  text_.clear();
  // The image is checked before the camera: a line without a camera still learns its image is bad.
  if (!cameras_.Image().Loaded()) return Fail(result::kFwLoadFail, "Fail, please load binary first.\r\n");
  if (!cameras_.Current()) return Fail(result::kDeviceNotFound, "Fail, device not found.\r\n");
  if (!CheckWriteProtection() || !CheckNotStreaming() || !CheckDownloadPreconditions()) return resultCode_;
  log_.Append("Start Download FW\r\n");
  resultCode_ = DownloadBody();
  log_.Append(text_);
  return resultCode_;
}

bool Operations::CheckDownloadPreconditions() {
  const bool anyBurn = std::any_of(settings_.strings.begin(), settings_.strings.end(),
                                   [](const StringSettings& s) { return s.burn != 0; });
  // This block stops the download only when rework is off and at least one string is set to burn.
  // It sets the code without Finish, so the PASS/NG file is not written here.
  if (shopFloor_.ReadName() != 0 && settings_.rework == 0 && anyBurn) {
    resultCode_ = result::kNoShopFloorInput;
    log_.Append(std::string(ResultText(result::kNoShopFloorInput)) + "\r\n");
    return false;
  }
  const LoadedImage& image = cameras_.Image();
  if (!ImageSuitsChip(image.buffer.data(), image.length, Readout().chipCode)) {
    log_.Append("it seems bin file not match IC\r\n");
    if (!surface_.AskYesNo("Warning", "It seems that the bincode is NOT for the IC\nDo you really want to download?")) {
      Fail(result::kFwLoadFail, "Abort\r\n");
      // Fail has already written kFwLoadFail to the shop floor file, so a headless refusal reports
      // 9 there but kUserAbort as the result code.
      if (unattended_) resultCode_ = result::kUserAbort;
      return false;
    }
  }
  // Chips whose rules do not check an image's owner pass here without any register access.
  return !RulesForChip(Readout().chipCode).checksImageOwner || CheckImageOwner();
}

bool Operations::CheckImageOwner() {
  const CameraReadout& r = Readout();
  const DeviceLocation& id = r.identity;
  // A row matches only when VID, PID, REV and sub-version all agree. The 0x04AA write happens
  // before the factory-mode file is consulted.
  for (const IdentityRow& row : kOwnerCheckQuirks) {
    if (id.VID == row.vid && id.PID == row.pid && id.REV == row.bcd && r.subVersion == row.subVersion) {
      Camera().SetRegister(0x04AA, 1);
    }
  }
  if (std::filesystem::exists(ProgramRelativePath(kFactoryModeFile))) return true;
  uint8_t option = 0, mode = 0, modeHigh = 0;
  // Only a failed read of the option register is checked. The two mode reads below are not
  // checked, and their values stay 0 when the reads fail.
  if (Camera().GetRegister(kChipOptionRegister, &option) != 0) {
    Fail(result::kUnknownIc, "Cannot recognize this chip.\r\n");
    return false;
  }
  Camera().GetRegister(0x209E, &mode);
  Camera().GetRegister(0x209F, &modeHigh);
  // The check passes when the mode pair reads 0x3E/0x00 or when bit 7 of the chip option is set.
  if ((mode == 0x3E && modeHigh == 0) || (option & 0x80)) return true;
  if (IsMakersReferenceDevice(r.chipCode, id.VID, id.PID, id.REV)) return true;
  const LoadedImage& image = cameras_.Image();
  ImageIdentity owner{};
  if (Camera().Get_information_BIN(&owner, image.buffer.data(), image.length) != 0) {
    Fail(result::kFwLoadFail, "Unknown firmware binary\r\n");
    return false;
  }
  // The VID and PID that the library reads from the image must equal the camera's own.
  if (owner.vid != id.VID || owner.pid != id.PID) {
    Fail(result::kVidPidMismatch, "Cannot download firmware to this device, VID/PID not match.\r\n");
    return false;
  }
  return true;
}

int Operations::Dump() {
  text_.clear();
  log_.Append("Start Dump Flash\r\n");
  if (cameras_.Current() && !CheckNotStreaming()) return resultCode_;
  resultCode_ = DumpBody();
  log_.Append(text_);
  return resultCode_;
}

int Operations::Erase() {
  text_.clear();
  log_.Append("Start Erase Flash\r\n");
  if (cameras_.Current() && !CheckNotStreaming()) return resultCode_;
  resultCode_ = EraseBody();
  log_.Append(text_);
  return resultCode_;
}

}  // namespace zarvex::app
