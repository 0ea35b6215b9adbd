// The camera handle's life and its facades: each checks the handle and forwards to the family
// core that serves the camera's chip, or to the shared routine of the operation.
#include "zarvex/camera.h"

#include <cstring>

#include "camera/base/trace_log.h"
#include "camera/chip/chip_codes.h"
#include "camera/chip/chip_traits.h"

#include "zarvex/image.h"
#include "camera/image/image_strings.h"
#include "camera/device/camera_finder.h"
#include "camera/device/camera_facade.h"
#include "camera/device/device_custom_data.h"
#include "camera/device/preserved_data.h"
#include "camera/image/image_edit.h"
#include "camera/image/image_string_writer.h"

namespace zarvex {

// The callback is kept by the trace module, and each camera constructor hands the stored settings
// over, so it also reaches the logs of handles created later.
void camera::SetLogCallback(LogCallback callback) { trace::StoreCallback(callback); }

void camera::SetLogLevel(int mask) { trace::StoreLevel(mask); }

// The char is read as unsigned, so codes above 0x7F select their own traits and not a negative
// index.
const char* ChipModelName(char chipCode) { return TraitsOfChip(static_cast<uint8_t>(chipCode)).modelName; }

// Each handle owns one state record from construction; the stored log callback and level are
// handed over once that record exists, as the camera count does after each temporary record.
camera::camera() : hand(std::make_unique<kData>()) { trace::HandOverStoredSettings(); }

camera::~camera() {
  // The record goes first, then the process-wide finder list is emptied, so an open by index after
  // destroying any camera needs a new count.
  hand.reset();
  ClearCameraFinderList();
}

Status camera::Close() {
  // The handle stays usable as an object, but every later facade finds no record and returns
  // kPointer; closing twice still returns kOk.
  hand.reset();
  return status::kOk;
}

// Writes one of the chip's codes; 0x80004005 while it is 'd' (not recognised).
static Status CopyChipCode(camera::kData* hand, bool sub, char* out) {
  if (HandMissing(hand)) return status::kPointer;
  if (!out) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  // Without an extension device the not-recognised code is written anyway, so *out is set even
  // when kFail is returned; sub selects ChipSubCode instead of ChipCode.
  uint8_t code = hand->pExt() ? (sub ? hand->pExt()->ChipSubCode : hand->pExt()->ChipCode) : chip_code::kNotRecognised;
  *out = static_cast<char>(code);
  return code == chip_code::kNotRecognised ? status::kFail : status::kOk;
}

Status camera::Get_ASICType(char* chipCode) { return CopyChipCode(hand.get(), false, chipCode); }

Status camera::Get_ASICSubType(char* subCode) { return CopyChipCode(hand.get(), true, subCode); }

// Each register and flash facade goes through OnChipCore: a missing record returns kPointer with a
// log line, a missing pExt returns kPointer silently, and only then does the core run.
Status camera::GetRegister(uint16_t address, uint8_t* value) {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.ReadRegister(address, value); });
}

Status camera::SetRegister(uint16_t address, uint8_t value) {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.WriteRegister(address, value); });
}

Status camera::GetSensorRegister(uint16_t address, uint16_t* value) {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.ReadSensorRegister(address, value); });
}

Status camera::SetSensorRegister(uint16_t address, uint16_t value) {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.WriteSensorRegister(address, value); });
}

Status camera::Get_FlashType(uint8_t* type) {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.Get_FlashType(type); });
}

Status camera::Get_FlashSize(uint8_t type, uint32_t* size) {
  // Only the size is wanted, so no name buffer is passed.
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.GetFlashSizeAndName(type, size, nullptr); });
}

Status camera::Get_FlashTypeName(uint8_t type, char* name30) {
  // The core gives size and name together; the size lands in this local and is dropped.
  uint32_t size = 0;
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.GetFlashSizeAndName(type, &size, name30); });
}

Status camera::Get_information_OS(DeviceLocation* location, const platform::Guid* setupClass) {
  if (HandMissing(hand.get())) return status::kPointer;
  // Needs only the record's device context (path and friendly name), not the extension device.
  return GetCameraInformationOS(hand->Device().devicePath, hand->Device().friendlyName, location, setupClass);
}

Status camera::GetDescriptorString(char* manufacturer, char* product, char* serial) {
  if (HandMissing(hand.get())) return status::kPointer;
  return GetDescriptorStringOfCamera(hand->Device().devicePath, hand->Device().friendlyName, manufacturer, product, serial);
}

Status camera::Get_information_BIN(ImageIdentity* identity, const uint8_t* image, size_t length) {
  // The arguments are checked before the handle.
  if (!identity || !image) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  if (HandMissing(hand.get())) return status::kPointer;
  // Qualified, because the unqualified name inside the member would call this member again.
  return zarvex::Get_information_BIN(identity, image, length);
}

Status camera::GetFWManufacturerString(const uint8_t* image, size_t length, char* text, size_t capacity) {
  if (HandMissing(hand.get())) return status::kPointer;
  // The image string getters read only the caller's image; the handle is merely checked to exist.
  return zarvex::GetFWManufacturerString(image, length, text, capacity);
}

Status camera::GetFWProductString(const uint8_t* image, size_t length, char* text, size_t capacity) {
  if (HandMissing(hand.get())) return status::kPointer;
  return zarvex::GetFWProductString(image, length, text, capacity);
}

Status camera::GetFWSerialNumberString(const uint8_t* image, size_t length, char* text, size_t capacity) {
  if (HandMissing(hand.get())) return status::kPointer;
  return zarvex::GetFWSerialNumberString(image, length, text, capacity);
}

Status camera::GetFWSNString(const uint8_t* image, size_t length, char* text, size_t capacity) {
  if (HandMissing(hand.get())) return status::kPointer;
  return zarvex::GetFWSNString(image, length, text, capacity);
}

Status camera::GetSNString(char* text, size_t capacity) {
  LOG_IN("camera::GetSNString");
  const Status s = OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) -> Status {
    // The null check runs inside the core operation, so a missing record or pExt is reported as
    // kPointer before a null text is.
    if (!text) {
      LOG_ERR("Parameter is NULL\r\n");
      return status::kInvalidArg;
    }
    uint8_t flashType = 0;
    if (Status type = engine.Get_FlashType(&flashType)) {
      LOG_STATUS(type);
      return type;
    }
    // Pre-filled with 0xFF, the erased-flash value, for any bytes the custom-data read leaves
    // untouched.
    std::vector<uint8_t> data(kCustomDataSize, 0xFF);
    if (Status read = GetDeviceCustomData(engine, flashType, data, nullptr, false)) return read;
    // Only a damaged SN record fails, with kNothingToDo; every other record state returns kOk.
    return ReadSNRecord(data, text, capacity) == SNRecordState::kDamaged ? status::kNothingToDo : status::kOk;
  });
  LOG_OUT("camera::GetSNString");
  return s;
}

Status camera::ReworkFW(std::vector<uint8_t>* image, size_t* size, uint8_t flashType, int mode) {
  LOG_IN("camera::ReworkFW");
  const Status s = OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) -> Status {
    return EditImage(image, size, [&](std::vector<uint8_t>& payload) -> EditOutcome {
      if (Status read = ReworkPayload(engine, payload, flashType, mode)) return {read, false};
      // Two bytes beyond the image's SN limit; the full size goes to GetSNString as capacity.
      char sn[kImageSNMaxChars + 2] = {};
      // An image whose format has no string sector cannot carry the SN: it is said, not fatal.
      if (GetSNString(sn, sizeof sn) == status::kOk) {
        const EditOutcome carried = SetSNToBin(payload, sn, std::strlen(sn));
        if (carried.status != status::kOk) {
          LOG_WRN("The camera's SN has no place in this image\r\n");
          LOG_STATUS(carried.status);
        }
      }
      // The payload counts as changed whenever the rework succeeded, whether or not the SN found a
      // place.
      return {status::kOk, true};
    });
  });
  if (s != status::kOk) LOG_STATUS(s);
  LOG_OUT("camera::ReworkFW");
  return s;
}

Status camera::KeepDeviceShadingTable(std::vector<uint8_t>* image, size_t* size, uint8_t flashType) {
  LOG_IN("camera::KeepDeviceShadingTable");
  const Status s = OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) -> Status {
    return EditImage(image, size, [&](std::vector<uint8_t>& payload) -> EditOutcome {
      // A copy of the bytes before the edit, so a successful keep that alters nothing is reported
      // as unchanged.
      const std::vector<uint8_t> original = payload;
      const Status kept = KeepShadingPayload(engine, payload, flashType);
      return {kept, kept == status::kOk && payload != original};
    });
  });
  if (s != status::kOk) LOG_STATUS(s);
  LOG_OUT("camera::KeepDeviceShadingTable");
  return s;
}

Status camera::SetFWManufacturerString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength,
                                       bool glitch) {
  if (HandMissing(hand.get())) return status::kPointer;
  // The glitch flag is passed through as given.
  return zarvex::SetFWManufacturerString(image, size, text, maxLength, glitch);
}

Status camera::SetFWProductString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength,
                                  bool glitch) {
  if (HandMissing(hand.get())) return status::kPointer;
  return zarvex::SetFWProductString(image, size, text, maxLength, glitch);
}

Status camera::SetFWSerialNumberString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength,
                                       bool glitch) {
  if (HandMissing(hand.get())) return status::kPointer;
  return zarvex::SetFWSerialNumberString(image, size, text, maxLength, glitch);
}

Status camera::SetFWSNString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength) {
  if (HandMissing(hand.get())) return status::kPointer;
  return zarvex::SetFWSNString(image, size, text, maxLength);
}

}  // namespace zarvex
