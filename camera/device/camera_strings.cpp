// The camera's descriptor strings and module serial number, rewritten in its flash.
#include <cstring>
#include <string_view>
#include <vector>

#include "camera/base/string_records.h"
#include "camera/base/trace_log.h"
#include "camera/device/camera_facade.h"
#include "camera/device/device_custom_data.h"
#include "camera/device/device_string_index.h"
#include "camera/device/device_string_writer.h"
#include "camera/device/re_enumeration.h"
#include "camera/image/custom_sector.h"
#include "zarvex/camera.h"
#include "zarvex/image.h"

namespace zarvex {
namespace {

// Passed to ReEnumerate at the end of SetCameraSN, where the code-bank chip is found again on its
// hub port after writing from its boot ROM.
constexpr int kReopenAttempts = 5;
constexpr uint32_t kReopenPauseMs = 500;

// Logs entry and exit around `operation`, adds a status line only on failure, and returns the
// status unchanged.
template <class Operation>
Status Logged(const char* name, Operation operation) {
  LOG_IN(name);
  const Status s = operation();
  if (s != status::kOk) LOG_STATUS(s);
  LOG_OUT(name);
  return s;
}

Status ParameterMissing() {
  LOG_ERR("Parameter is NULL\r\n");
  return status::kInvalidArg;
}

// Validates in a fixed order: handle, extension, text, length bounds, family writer, fit, then the
// descriptor index. Only after all of these can the camera be reset into ROM and written, so a
// rejected request never restarts it.
Status SetCameraString(camera& cam, int kind, const char* text, size_t length, bool glitch) {
  if (HandMissing(cam.hand.get())) return status::kPointer;
  if (!cam.hand->pExt()) return status::kPointer;
  if (!text) return ParameterMissing();
  if (length < 1 || length > string_record::kMaxChars) return status::kInvalidArg;
  const size_t whole = strnlen(text, string_record::kMaxChars + 1);
  // A terminator within the first kMaxChars characters wins over `length`. For example, "hello"
  // with length 3 writes all five characters. `length` only cuts text that runs past kMaxChars
  // without a terminator.
  const std::string_view chosen{text, whole <= string_record::kMaxChars ? whole : length};

  const FamilyTraits& family = cam.hand->Core().Traits();
  if (family.stringWriter == StringWriter::kNone) return status::kNotImplemented;
  if (!DeviceStringFits(family, chosen.size(), glitch)) return status::kInvalidArg;
  // Proves that the camera has the string; the writer reads the index again.
  uint8_t index = 0;
  if (Status s = GetStringIndex(cam.hand->Core(), kind, 0, &index)) return s;
  // An index of 0 or 0xFF means the camera carries no such string descriptor.
  if (index == 0 || index == 0xFF) return status::kNotImplemented;
  // The string-sector families write from their boot ROM; the record writers take flash access
  // themselves (a reset to ROM would erase the header they read on some of those chips).
  if (family.stringWriter == StringWriter::kStringSector) {
    if (Status s = cam.ResetToROMBeforeDL()) return s;
    // The reset to ROM can rebuild or drop the handle, so it is checked again. Core() is also
    // fetched afresh below instead of reusing the family from before the reset.
    if (!cam.hand || !cam.hand->pExt()) return status::kPointer;
  }
  return SetDeviceString(cam.hand->Core(), kind, chosen, glitch);
}

Status SetCameraSN(camera& cam, const char* text, size_t maxLength) {
  if (HandMissing(cam.hand.get())) return status::kPointer;
  if (!cam.hand->pExt()) return status::kPointer;
  if (!text) return ParameterMissing();
  // The scan stops at kSNMaxChars + 1 (or earlier at maxLength), so an over-long SN still measures
  // one past the limit and fails SNFits instead of being cut short.
  const std::string_view sn{text, strnlen(text, std::min(maxLength, string_record::kSNMaxChars + 1))};
  if (!string_record::SNFits(sn.size())) {
    LOG_ERR("An SN of more than %u characters does not fit its record\r\n", static_cast<unsigned>(string_record::kSNMaxChars));
    return status::kInvalidArg;
  }
  const uint8_t chip = cam.hand->pExt()->ChipCode;
  if (!TraitsOfChip(chip).customDataWritable) return status::kNotImplemented;
  MyCoreExtBaseCustom& engine = cam.hand->Core();
  uint8_t flashType = 0;
  if (Status s = engine.Get_FlashType(&flashType)) return s;
  // The buffer starts as 0xFF throughout. GetDeviceCustomData fills it, and the whole sector is
  // written back with only the SN record replaced.
  std::vector<uint8_t> data(kCustomDataSize, 0xFF);
  uint32_t address = 0;
  if (Status s = GetDeviceCustomData(engine, flashType, data, &address, false)) return s;
  DeviceLocation location;
  // The location is taken before any reset, while the device path still resolves. Its failure
  // matters only on the ROM path, where it is needed to find the camera again.
  const Status located = cam.Get_information_OS(&location);

  const std::vector<uint8_t> record = string_record::SNRecord(sn);
  std::copy(record.begin(), record.end(), data.begin() + custom_sector::kSNRecord);
  // The code-bank chip writes from its boot ROM and is found again on its hub port afterwards.
  const bool fromRom = engine.Traits().family == Family::D;
  if (fromRom) {
    if (located != status::kOk) return located;
    if (Status s = cam.ResetToROMBeforeDL()) return s;
    if (!cam.hand || !cam.hand->pExt()) return status::kPointer;
  }
  if (Status s = SetDeviceCustomData(cam.hand->Core(), flashType, data, address)) return s;
  // Families that write in place finish here without finding the camera again.
  if (!fromRom) return status::kOk;
  return ReEnumerate(cam, location, 0, kReopenPauseMs, kReopenAttempts);
}

}  // namespace

Status camera::SetManufacturerString(const char* text, size_t length, bool glitch) {
  return Logged("camera::SetManufacturerString",
                [&] { return SetCameraString(*this, string_kind::kManufacturer, text, length, glitch); });
}

Status camera::SetSerialNumberString(const char* text, size_t length, bool glitch) {
  return Logged("camera::SetSerialNumberString",
                [&] { return SetCameraString(*this, string_kind::kSerialNumber, text, length, glitch); });
}

Status camera::SetSNString(const char* text, size_t maxLength) {
  return Logged("camera::SetSNString", [&] { return SetCameraSN(*this, text, maxLength); });
}

}  // namespace zarvex
