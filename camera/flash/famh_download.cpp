// CoreFamH's download. The secure-mode download comes first: it reads the camera's first
// sector and hands a camera in normal mode (no prefix, plain code) back with 11; a camera in a
// secure or Ext state needs the secure download itself, which is not built (0x80004001). The
// normal download then writes a work copy of the image: an Ext image gets its current slot
// cleared, a code image without an attribute record gets one appended (the header fields
// filled in and the SHA-256 of its code), and the standard erase, write and verify follow.
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "camera/base/byte_order.h"
#include "camera/base/trace_log.h"
#include "camera/flash/family_download.h"
#include "camera/flash/family_soft_reset.h"
#include "camera/flash/flash_parts.h"
#include "camera/image/famh_layout.h"
#include "camera/link/xu_controls.h"
#include "platform/os/clock.h"
#include "platform/os/keystate.h"

namespace zarvex {
namespace {

constexpr uint32_t kSectorSize = core::kSectorSize;
constexpr uint32_t kWorkSlack = 65536;
constexpr uint32_t kUnlockSettleMs = 500;
constexpr uint32_t kRestartSettleMs = 100;
constexpr uint8_t kClearedCommandSlot = 8;
constexpr uint32_t kAppendedRecord = 0x800000;  // attribute address bit 23: the tool appended it
constexpr char kRecordText[] = "PREFIX";
constexpr size_t kRecordTextSize = 6;
constexpr size_t kRecordSize = 50;

// The camera's first 4096 flash bytes, block by block; the first failure is returned.
Status ReadDeviceFirstSectorData(MyCoreExtBase& e, uint8_t* out) {
  uint32_t block = 0;
  if (Status s = e.TransferBlock(&block)) return s;
  if (block == 0) return status::kFail;
  for (uint32_t off = 0; off < kSectorSize; off += block)
    if (Status s = e.Read_Block(off, std::min(block, kSectorSize - off), out + off)) return s;
  return status::kOk;
}

std::string Hex(const uint8_t* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
    text += ' ';
  }
  return text;
}

// The decision of the secure download: 11 for a camera in normal mode, the status of a failed
// read or image type, and 0x80004001 for the secure and Ext states, whose download is not built.
Status TrySecureDownload(FamilyDownload& run) {
  LOG_INF("Read flash 1st sector data");
  std::vector<uint8_t> sector(kSectorSize, 0);
  if (Status s = ReadDeviceFirstSectorData(run.Engine(), sector.data())) return s;
  LOG_INF("===== Prefix from Device ===== ");
  LOG_DBG("%s", Hex(sector.data(), famh::kPrefixSize).c_str());
  uint8_t imageType = 0;
  if (Status s = GetFWType_FamH(ImageView{run.Image(), run.Size()}, &imageType, run.Size())) return s;
  LOG_INF("Check device type");
  uint8_t deviceType = famh::kNonSecureCode;
  if (GetFWType_FamH(ImageView{sector}, &deviceType, 0) != status::kOk || deviceType == famh::kNonSecureCode) {
    LOG_INF("Device is normal mode, back to normal download");
    return status::kNotSecure;
  }
  LOG_INF(deviceType == famh::kSecureCode ? "Secure mode" : deviceType == famh::kExtOnly ? "Ext mode" : "Ext secure mode");
  LOG_ERR("The secure-mode download is not built\r\n");
  return status::kNotImplemented;
}

// A code image without an attribute record gets one after its end, covering its code length
// (the image length when the header gives none, or one the image cannot hold). 0x80004002 for
// an image of another format ends the download.
Status AppendAttributeRecord(FamilyDownload& run, std::vector<uint8_t>& work) {
  const uint32_t size = run.Size();
  uint32_t address = 0;
  const Status found = GetFWPrefixAttrAddr(work.data(), size, &address);
  if (found == status::kNoInterface) return found;
  if (found != status::kNotImplemented) return status::kOk;
  const uint32_t total = GetBigEndian32(work.data(), famh::kTotalSize);
  const uint32_t code = GetBigEndian32(work.data(), famh::kCodeLength);
  const uint32_t length = (code == 0 || total < code || code > size) ? size : code;
  PutBigEndian32(work.data(), famh::kAttributeAddress, (size + kRecordTextSize) | kAppendedRecord);
  PutBigEndian32(work.data(), famh::kCodeLength, length);
  PutBigEndian32(work.data(), famh::kTotalSize, (length / kSectorSize + 1) * kSectorSize);
  uint8_t* record = work.data() + size;
  static constexpr uint8_t kAttributes[] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
  std::memcpy(record, kRecordText, kRecordTextSize);
  std::memcpy(record + kRecordTextSize, kAttributes, sizeof kAttributes);
  SHA256(work.data(), length, record + kRecordTextSize + sizeof kAttributes);
  run.UseImage(work.data(), size + static_cast<uint32_t>(kRecordSize));
  return status::kOk;
}

Status NormalDownload(FamilyDownload& run, int eraseAll, std::vector<uint8_t>& work) {
  MyCoreExtBase& e = run.Engine();
  work.assign(size_t{run.Size()} + kWorkSlack, 0xFF);
  std::copy(run.Image(), run.Image() + run.Size(), work.begin());
  run.UseImage(work.data(), run.Size());
  run.Report(FamilyDownload::kStateStart, 5);
  LOG_INF("Update flash command");
  if (run.FlashType() == flash_type::kUnknown) run.SetFlashType(flash_type::kExtension);
  if (Status s = e.UpdateFlashCommand(run.FlashType())) return s;
  const uint8_t index = kClearedCommandSlot, value = 0xFF;
  if (Status s = e.pExt()->SetXU(xu::XU_SF_COMMAND_INDEX, 1, &index)) return s;
  if (Status s = e.pExt()->SetXU(xu::XU_SF_COMMAND_VALUE, 1, &value)) return s;

  std::vector<uint8_t> sector(kSectorSize, 0);
  if (Status s = ReadDeviceFirstSectorData(e, sector.data())) return s;
  uint8_t imageType = 0xFF;
  const bool typed = GetFWType_FamH(ImageView{work.data(), run.Size()}, &imageType, run.Size()) == status::kOk;
  if (typed && imageType == famh::kExtSecure) {
    work[famh::kCodeCurrOffset] = 0;
  } else if (!(typed && imageType == famh::kExtOnly)) {
    if (Status s = AppendAttributeRecord(run, work)) return s;
  }

  uint32_t count = 0;
  run.CountSectors(eraseAll != 0, &count);  // the type is never 0 here
  LOG_INF("## Erase %d sectors ##", static_cast<int>(count));
  if (Status s = e.Flash_Unlock(run.FlashType())) return s;
  platform::Sleep(kUnlockSettleMs);
  run.LogEraseStart(count, false);
  if (Status s = run.EraseSectors(count)) return s;
  return run.WriteAndVerify();
}

}  // namespace

Status DownloadCodeSlots(FamilyDownload& run, int reset, int eraseAll, const uint8_t*) {
  std::vector<uint8_t> work;  // outlives every step that writes from it
  const bool trySecure = !platform::IsShiftCtrlDown();
  Status result = status::kNotSecure;
  if (trySecure) {
    LOG_INF("Try secure mode download first");
    result = TrySecureDownload(run);
  }
  if (result == status::kNotSecure) {
    if (trySecure) LOG_INF("Back to normal mode download");
    result = NormalDownload(run, eraseAll, work);
  }
  if (reset) {
    if (result != status::kDeviceGone) FamilySoftReset(run.Engine());
    platform::Sleep(kRestartSettleMs);
  }
  run.Finish();
  return result;
}

}  // namespace zarvex
