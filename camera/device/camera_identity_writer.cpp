// The USB identity (vendor id, product id, release number) the firmware in a camera's flash
// reports, rewritten in place where the chip's firmware keeps it.
#include <vector>

#include "camera/base/byte_order.h"
#include "camera/base/trace_log.h"
#include "camera/device/camera_facade.h"
#include "camera/device/device_custom_data.h"
#include "camera/image/custom_sector.h"
#include "platform/os/clock.h"
#include "zarvex/camera.h"

namespace zarvex {
namespace {

using Kind = IdentityPlace::Kind;

// Sector unit of 4 KiB: the header case must keep the fields inside one of these, and each case
// writes exactly one back.
constexpr uint32_t kSector = 0x1000;
constexpr uint32_t kMirror = 128 * 1024;
// The header case reads the first 0x6000 bytes; the six identity bytes must fall inside them.
constexpr uint32_t kHeaderRead = 0x6000;
// The vendor id lies 10 bytes into the record the header points at.
constexpr uint32_t kVendorInRecord = 10;
constexpr int kReopenRounds = 10;
constexpr uint32_t kReopenPauseMs = 500;
// The boot-loader chip's identity records: a tag, the values, their complements.
constexpr uint32_t kIdRecord = 0xEA00;
constexpr uint32_t kVersionRecord = 0xEB00;
constexpr uint16_t kIdTag = 0x0800;
constexpr uint16_t kVersionTag = 0x0400;

struct Identity {
  uint16_t vid, pid, version;
};

// A zero value keeps the field found.
void Put(std::vector<uint8_t>& bytes, uint32_t at, uint16_t value) {
  if (value != 0) PutLittleEndian16(&bytes[at], value);
}

// Three consecutive little-endian 16-bit fields: vendor, product at +2, version at +4.
void PutFields(std::vector<uint8_t>& bytes, uint32_t vendorAt, const Identity& id) {
  Put(bytes, vendorAt, id.vid);
  Put(bytes, vendorAt + 2, id.pid);
  Put(bytes, vendorAt + 4, id.version);
}

// The tags are written in every case; a value and its bitwise complement only when non-zero.
// Example: vid 0x1234 puts bytes 34 12 at 0xEA02 and CB ED (0xEDCB) at 0xEA06.
void PutComplementRecords(std::vector<uint8_t>& flash, const Identity& id) {
  PutLittleEndian16(&flash[kIdRecord], kIdTag);
  if (id.vid) PutLittleEndian16(&flash[kIdRecord + 2], id.vid), PutLittleEndian16(&flash[kIdRecord + 6], static_cast<uint16_t>(~id.vid));
  if (id.pid) PutLittleEndian16(&flash[kIdRecord + 4], id.pid), PutLittleEndian16(&flash[kIdRecord + 8], static_cast<uint16_t>(~id.pid));
  PutLittleEndian16(&flash[kVersionRecord], kVersionTag);
  if (id.version) {
    PutLittleEndian16(&flash[kVersionRecord + 2], id.version);
    PutLittleEndian16(&flash[kVersionRecord + 4], static_cast<uint16_t>(~id.version));
  }
}

// The header and fixed-place chips: the sector that holds the fields, read, patched, written.
Status WriteFlashIdentity(MyCoreExtBaseCustom& engine, const IdentityPlace& place, uint8_t flashType, const Identity& id) {
  std::vector<uint8_t> flash(kMirror, 0x00);
  uint32_t sector = place.sector;
  switch (place.kind) {
    case Kind::kHeaderRecord: {
      if (engine.BasicUploadSF(flash, flashType, 0, kHeaderRead, nullptr) != status::kOk) return status::kNothingToDo;
      // A header with the text "5311" at offset 0x0B is left alone, with kNotImplemented.
      if (ImageView{flash}.Matches(0x0B, "5311")) return status::kNotImplemented;
      // Two big-endian lookups: the word at offset 4 gives a table base, and recordField picks the
      // word there that holds the record's offset. Example: base 0x0100, recordField 6, word
      // 0x0400 at 0x106, so vendorAt is 0x040A.
      const uint32_t record = GetBigEndian16(&flash[GetBigEndian16(&flash[4]) + place.recordField]);
      const uint32_t vendorAt = record + kVendorInRecord;
      // The last byte is vendorAt + 5; 0x0FFC fails, since 0x1001 lies in the next sector.
      if (vendorAt + 6 > kHeaderRead || vendorAt / kSector != (vendorAt + 5) / kSector) return status::kNothingToDo;
      // Rounds down to the sector start: 0x040A gives 0x0000.
      sector = vendorAt & ~(kSector - 1);
      PutFields(flash, vendorAt, id);
      break;
    }
    case Kind::kFixed:
      if (engine.BasicUploadSF(flash, flashType, sector, sector + kSector, nullptr) != status::kOk) return status::kNothingToDo;
      PutFields(flash, place.vendorAt, id);
      break;
    // Every other place kind gets the tagged complement records.
    default:
      if (engine.BasicUploadSF(flash, flashType, sector, sector + kSector, nullptr) != status::kOk) return status::kNothingToDo;
      PutComplementRecords(flash, id);
      break;
  }
  // The qualified call runs core's BasicDownloadSF, not an override in the derived core; any
  // failure becomes kNothingToDo.
  return engine.core::BasicDownloadSF(flash, flashType, sector, sector + kSector, nullptr, nullptr, nullptr) == status::kOk
             ? status::kOk
             : status::kNothingToDo;
}

// The code-bank and prefixed chips: the custom data's descriptor, written from the boot ROM;
// the camera is opened again on its hub port (or as the first camera of its chip).
Status WriteCustomDataIdentity(camera& cam, uint8_t flashType, const Identity& id) {
  MyCoreExtBaseCustom& engine = cam.hand->Core();
  // Kept before the reset and Close, which release the record; the reopen by chip needs it.
  const uint8_t chip = cam.hand->pExt()->ChipCode;
  std::vector<uint8_t> data(kCustomDataSize, 0xFF);
  uint32_t address = 0;
  if (Status s = GetDeviceCustomData(engine, flashType, data, &address, false)) return s;
  PutFields(data, custom_sector::kVendor, id);
  DeviceLocation location;
  // Taken before the reset, so the hub port is known when the record is gone.
  if (Status s = cam.Get_information_OS(&location)) return s;
  if (Status s = cam.ResetToROMBeforeDL()) return s;
  if (!cam.hand || !cam.hand->pExt()) return status::kPointer;
  if (Status s = SetDeviceCustomData(cam.hand->Core(), flashType, data, address)) return s;
  cam.Close();
  Status s = status::kFail;
  // Each round tries the hub port first, then the first camera of the chip; ten rounds with 500 ms
  // after each failure, at most 5 s of pauses. The last status is returned.
  for (int round = 0; round < kReopenRounds; ++round) {
    s = cam.VantrelCam_Init_Hub_Port(location.hubId, location.port);
    if (s != status::kOk) s = cam.VantrelCam_Init_IC(static_cast<char>(chip), 0);
    if (s == status::kOk) break;
    platform::Sleep(kReopenPauseMs);
  }
  return s;
}

}  // namespace

Status camera::SetVIDPIDFWVersion(uint16_t vendorId, uint16_t productId, uint16_t version) {
  LOG_IN("camera::SetVIDPIDFWVersion");
  // Run at once so every return passes the single status log and LOG_OUT.
  const Status s = [&]() -> Status {
    if (HandMissing(hand.get())) return status::kPointer;
    if (!hand->pExt()) return status::kPointer;
    const Identity id{vendorId, productId, version};
    // A zero keeps its field, so three zeros would write nothing.
    if (vendorId == 0 && productId == 0 && version == 0) return status::kNothingToDo;
    MyCoreExtBaseCustom& engine = hand->Core();
    uint8_t flashType = 0;
    if (Status type = engine.Get_FlashType(&flashType)) return type;
    // A zero flash type is refused except on family D.
    if (flashType == 0 && engine.Traits().family != Family::D) return status::kNothingToDo;
    const IdentityPlace& place = TraitsOfChip(hand->pExt()->ChipCode).identity;
    if (!place.identityWritable) return status::kNothingToDo;
    if (place.kind == Kind::kCustomData) return WriteCustomDataIdentity(*this, flashType, id);
    return WriteFlashIdentity(engine, place, flashType, id);
  }();
  if (s != status::kOk) LOG_STATUS(s);
  LOG_OUT("camera::SetVIDPIDFWVersion");
  return s;
}

}  // namespace zarvex
