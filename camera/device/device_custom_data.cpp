/*
 * Reads and writes the camera's 4 KB custom-data sector in flash. Each family finds the sector its
 * own way. The prefixed family parses the prefix at address 0 for its code offset, takes a 20-bit
 * address from the code and checks the sector's marker. The code-bank family uses its own finder,
 * and the others take header word 0. A read uploads just that sector through BasicUploadSF. A
 * write either hands the sector to the sector engine or erases and rewrites it block by block,
 * then restarts the chip.
 */
#include "camera/device/device_custom_data.h"

#include <algorithm>
#include <vector>

#include "camera/base/trace_log.h"
#include "camera/device/family_resets.h"
#include "camera/image/custom_sector.h"
#include "camera/image/famh_layout.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

// Header word 0 holding this value means the flash has no header, and the read answers
// kNotImplemented.
constexpr uint32_t kNoHeader = 0xFFFFFFFF;
constexpr uint32_t kPrefixRead = 128;  // the prefix and its slots
constexpr uint32_t kEraseSettleMs = 100;
constexpr uint32_t kRestartSettleMs = 500;

Status ReadFour(core& engine, uint32_t address, uint8_t out[4]) { return engine.ReadFlashBlock(address, 4, out); }

// Sets *address to the candidate only when its first four bytes carry the custom-sector marker; an
// unmarked place answers kNotImplemented and leaves *address untouched.
Status Marked(core& engine, uint32_t candidate, uint32_t* address) {
  uint8_t four[4];
  if (Status s = ReadFour(engine, candidate, four)) return s;
  if (!custom_sector::HasMarker(ImageView{four, 4}, 0)) return status::kNotImplemented;
  *address = candidate;
  return status::kOk;
}

}  // namespace

Status GetDeviceCodeOffset_FamH(MyCoreExtBase& engine, uint32_t* offset) {
  *offset = 0;
  // One transfer block from address 0 holds the prefix and its slots.
  uint32_t length = 0;
  if (Status s = engine.TransferBlock(&length)) return s;
  // The buffer holds at least 128 bytes even when the transfer block is shorter; only `length`
  // bytes are read, and the rest stay 0.
  std::vector<uint8_t> prefix(std::max(length, kPrefixRead), 0);
  prefix[0] = 0xFF;  // a block that brings nothing back has no prefix
  if (Status s = engine.Read_Block(0, length, prefix.data())) return s;
  // Without the prefix signature the offset stays 0 and the call still succeeds.
  if (!famh::HasPrefixSignature(prefix)) return status::kOk;
  return GetFWCodeOffset_FamH(ImageView{prefix}, offset);
}

Status GetDeviceCustomSector_FamH(MyCoreExtBase& engine, uint32_t* address) {
  *address = 0;
  uint32_t code = 0;
  if (Status s = GetDeviceCodeOffset_FamH(engine, &code)) return s;
  uint8_t field[4];
  if (Status s = ReadFour(engine, code + famh::kCustomSectorAddress, field)) return s;
  // A zero field means the camera has no custom sector.
  const uint32_t place = ImageView{field, 4}.Address20(0);
  if (place == 0) return status::kNotImplemented;
  uint8_t flags[4];
  if (Status s = ReadFour(engine, 9, flags)) return s;
  // The layout flag sits among the four bytes read from address 9, at its offset minus 9.
  const uint8_t layout = flags[famh::kLayoutFlagOffset - 9];
  // Layouts 1 and 0xFE give the address as absolute; any other layout counts it from the code
  // offset, so code 0x10000 and field 0x3000 give 0x13000.
  const uint32_t base = layout == 1 || layout == 0xFE ? 0 : code;
  return Marked(engine, base + place, address);
}

Status GetDeviceCustomData(MyCoreExtBase& engine, uint8_t flashType, std::span<uint8_t> out, uint32_t* address,
                           bool placeAtAddress) {
  uint32_t sector = 0;
  Status s = status::kOk;
  switch (engine.Traits().family) {
    case Family::D: s = GetDeviceCustomSector_FamD(engine, &sector); break;
    case Family::H: s = GetDeviceCustomSector_FamH(engine, &sector); break;
    default:
      // The header families always read with flash type 0, whatever the caller passed.
      flashType = 0;
      s = engine.GetHeaderWord(&sector, 0);
      if (s == status::kOk && sector == kNoHeader) s = status::kNotImplemented;
      break;
  }
  if (s != status::kOk) return s;
  // With placeAtAddress the data lands at its own flash address in out, so out must reach the
  // sector's end: a sector at 0x1F000 needs 0x20000 bytes.
  if (out.size() < (placeAtAddress ? sector + kCustomDataSize : kCustomDataSize)) return status::kInvalidArg;
  // The buffer spans flash from 0 to the sector's end, prefilled with 0xFF; only the sector's
  // range is uploaded, and only its last 4096 bytes are copied out.
  std::vector<uint8_t> flash(size_t{sector} + kCustomDataSize, 0xFF);
  if (Status read = engine.BasicUploadSF(flash, flashType, sector, sector + kCustomDataSize, nullptr)) return read;
  std::copy(flash.begin() + sector, flash.end(), out.begin() + (placeAtAddress ? sector : 0));
  if (address) *address = sector;
  return status::kOk;
}

Status SetDeviceCustomData(MyCoreExtBaseCustom& engine, uint8_t flashType, std::span<const uint8_t> data,
                           uint32_t address) {
  if (data.size() < kCustomDataSize) return status::kInvalidArg;
  const Family family = engine.Traits().family;
  if (family != Family::D && family != Family::H) {
    // The engine's traits choose this path, but a chip whose own family is the code-bank one is
    // refused.
    if (engine.ChipFamilyTraits().family == Family::D) return status::kNotImplemented;
    // The sector engine writes whole sectors by number (address / 4096), so an unaligned address
    // is refused rather than rounded.
    if (address % kCustomDataSize != 0) {
      LOG_ERR("The custom data at 0x%X is no sector of its own: not written\r\n", static_cast<unsigned>(address));
      return status::kFail;
    }
    return engine.Write_Sector(data.data(), address / kCustomDataSize, flashType);
  }
  uint32_t block = 0;
  if (Status s = engine.TransferBlock(&block)) return s;
  if (Status s = engine.TransferBlock(&block)) return s;
  if (Status s = engine.Flash_Unlock(flashType)) return s;
  // The erase takes a sector number: address 0x13000 gives sector 0x13.
  if (Status s = engine.SectorErase(address / kCustomDataSize)) return s;
  platform::Sleep(kEraseSettleMs);
  if (Status s = engine.WriteSectorBlocks(address, data.data(), block)) return s;
  // The reset runs only after a successful write, and the 500 ms wait follows whatever the reset
  // returned.
  const Status reset = FamilySoftReset(engine);
  platform::Sleep(kRestartSettleMs);
  // A reset that reports the device gone counts as success.
  return reset == status::kDeviceGone ? status::kOk : reset;
}

}  // namespace zarvex
