// The public camera handle. Every library operation is a method of this class (or one of the
// few free functions beside it) and answers a status (zarvex/status.h); nothing throws.
// A camera is one pointer wide: `hand`, the camera's state record it owns, or null once closed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/guid.h"
#include "zarvex/location.h"
#include "zarvex/log.h"
#include "zarvex/status.h"
#include "zarvex/write_protect.h"

namespace zarvex {

struct ImageIdentity;

// Called with the flash address of each block before it is read.
using FlashAddressCallback = void (*)(uint32_t address);
// Called with the percentage of a download (and, while erasing, the erase phase's values).
using ProgressCallback = void (*)(int value);


class camera {
 public:
  class kData;

  camera();
  ~camera();
  camera(const camera&) = delete;
  camera& operator=(const camera&) = delete;

  // Opening. Codes are 'e' (any chip) .. 'p'; index counts the listed cameras of that code.
  Status VantrelCam_Init_IC(char chipCode, int index);
  // The camera on `port` of the hub whose instance id occurs in `hubId`.
  Status VantrelCam_Init_Hub_Port(const char* hubId, int port);
  // The first camera whose location text occurs (ignoring case) in `location`.
  Status VantrelCam_Init_Location(const char* location);
  Status Close();
  Status Get_ASICType(char* chipCode);
  // The chip's variant code (ChipSubCode); 0x80004005 while no chip is recognised.
  Status Get_ASICSubType(char* subCode);

  // Restarts. Reset runs the family's soft reset (the chip then runs what its flash holds);
  // ResetToROMBeforeDL brings the chip into its boot ROM (or Ext code) for a download and,
  // where the chip leaves the bus for it, closes the camera and opens it again on the same
  // hub port. When it cannot be opened again, the handle stays closed (hand null) and every
  // later operation answers 0x80004003 until the camera is opened anew.
  Status Reset();
  Status ResetToROMBeforeDL();

  // Registers of the chip and of its sensor.
  Status GetRegister(uint16_t address, uint8_t* value);
  Status SetRegister(uint16_t address, uint8_t value);
  Status GetSensorRegister(uint16_t address, uint16_t* value);
  Status SetSensorRegister(uint16_t address, uint16_t value);

  // The fitted SPI-flash part.
  Status Get_FlashType(uint8_t* type);
  Status Get_FlashSize(uint8_t type, uint32_t* size);
  Status Get_FlashTypeName(uint8_t type, char* name30);

  // The flash's contents. A dump reads max(size, 65536) bytes (exactly `size` on the chips
  // that dump through code memory) from address 0: `out` must hold that many.
  Status Upload_FW(uint8_t* out, uint8_t flashType, uint32_t size, FlashAddressCallback callback);
  // One 4096-byte sector; only the low 24 bits of its number count.
  Status Upload_Sector(uint8_t* out, uint32_t sector, uint8_t flashType);
  // Erases one sector; on a chip running code from its upper bank, sectors count from there.
  Status Erase_Sector(uint32_t sector, uint8_t flashType);
  // The sectors a whole-flash erase covers: size / 4096, less the code bank the sector
  // numbers of Erase_Sector skip.
  Status Get_EraseSectorCount(uint32_t flashSize, uint32_t* count);
  // 1 when the flash is held write-protected by its pin, 0 when not.
  Status CheckWriteProtected();
  // Clears the flash's block protection where the chip family needs the host to.
  Status SetSF_WProtect_OFF(uint8_t flashType);
  // Drives the write-protect pin high (not protecting); 0x80004001 on chips without one.
  Status SetWriteProtectPinHigh();
  // The tags, the pin and (where the chip lets the host read it) the status register.
  Status GetWriteProtectState(WriteProtectState* state);
  // The firmware sub-version in the camera's flash (out4[0] * 256 + out4[1]).
  Status GetSubVersion(uint8_t* out4);

  // Writes a firmware image (payload or envelope, as loaded) into the camera's flash and
  // proves it by reading it back. state and progress (either may be null) receive the phase
  // code and the percentage; reset non-zero restarts the camera into the new firmware at the
  // end; eraseAll erases the whole flash first. extra (may be null) selects family options.
  // The image is not changed: the download works on a copy.
  Status Download_FW(const uint8_t* image, size_t size, uint8_t flashType, int reserved1, int reserved2,
                     uint8_t* state, uint8_t* progress, int reset, int eraseAll, ProgressCallback callback,
                     const uint8_t* extra);

  // Where the camera is plugged in, and its USB strings (64 bytes each, any may be null).
  Status Get_information_OS(DeviceLocation* location, const platform::Guid* setupClass = nullptr);
  Status GetDescriptorString(char* manufacturer, char* product, char* serial);

  // Firmware image identity and strings (image: payload or envelope as loaded).
  Status Get_information_BIN(ImageIdentity* identity, const uint8_t* image, size_t length);
  Status GetFWManufacturerString(const uint8_t* image, size_t length, char* text, size_t capacity);
  Status GetFWProductString(const uint8_t* image, size_t length, char* text, size_t capacity);
  Status GetFWSerialNumberString(const uint8_t* image, size_t length, char* text, size_t capacity);
  Status GetFWSNString(const uint8_t* image, size_t length, char* text, size_t capacity);
  // The module serial number (SN) kept in the camera's custom data, NUL-terminated and cut
  // to capacity (up to 126 characters). 0 with the text untouched when the camera holds no
  // SN, 1 when its record is damaged, the read's failure otherwise.
  Status GetSNString(char* text, size_t capacity);
  // Rewrites the manufacturer or serial-number string in the camera's flash; the camera reports
  // it after its next restart. The whole text is written when it has at most 32 characters, else
  // its first `length`; length must be 1..32 (0x80070057 otherwise). glitch puts U+0007 in front.
  // A text whose record does not fit its place is refused with 0x80070057 before anything is
  // written; a camera that keeps no such string answers 0x80004001 (1 on the 5301 and 5302,
  // whose index cannot be read without the flash type). The code-bank and prefixed chips are
  // brought into their boot ROM first and restart when done, leaving the bus: open the camera
  // anew before using it again. Their write is read back: a difference fails with 0x80004005.
  Status SetManufacturerString(const char* text, size_t length, bool glitch);
  Status SetSerialNumberString(const char* text, size_t length, bool glitch);
  // Rewrites the module serial number in the camera's custom data: the text's first maxLength
  // characters, at most 126 (0x80070057, nothing written, for more). 0x80004001 for chips that
  // keep no custom data. The code-bank chip is brought into its boot ROM for it and opened again
  // on its hub port afterwards; the prefixed chip restarts (leaving the bus).
  Status SetSNString(const char* text, size_t maxLength);
  // Rewrites the USB identity the firmware in the camera's flash reports; a zero value keeps its
  // field. 1 without touching the camera when all three are zero, or when the chip keeps no
  // identity the host may rewrite; 1 also when a read or write of the header chips fails. The
  // code-bank and prefixed chips are brought into their ROM, written and opened again.
  Status SetVIDPIDFWVersion(uint16_t vendorId, uint16_t productId, uint16_t version);
  // Carries the camera's own string data into an image as loaded before it is downloaded:
  // its serial record (mode 0 or 1 picks which), its record sector, or its string-table
  // entries and descriptors, by family, and then its SN. *image and *size change as the image
  // writers' do (zarvex/image.h); the record grows the header families' images. A failed
  // camera read leaves the image as it was and is returned.
  Status ReworkFW(std::vector<uint8_t>* image, size_t* size, uint8_t flashType, int mode);
  // Copies the camera's measured lens-shading tables into an image as loaded before it is
  // downloaded; the image changes as with ReworkFW (an image shorter than 64 KB becomes 64 KB,
  // the camera's own flash behind it). 0 with the image unchanged when the camera holds no
  // measured tables; 0x80004001 for chips without them.
  Status KeepDeviceShadingTable(std::vector<uint8_t>* image, size_t* size, uint8_t flashType);
  // Writing them into an image as loaded (zarvex/image.h says how image and size change).
  Status SetFWManufacturerString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength, bool glitch);
  Status SetFWProductString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength, bool glitch);
  Status SetFWSerialNumberString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength, bool glitch);
  Status SetFWSNString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength);

  // Stores the application's log callback for this process (a null callback is ignored);
  // cameras hand it to the trace log when they are created or opened.
  static void SetLogCallback(LogCallback callback);
  // Stores the callback level mask and applies it to the trace log at once.
  static void SetLogLevel(int mask);

  std::unique_ptr<kData> hand;
};

// The chip's model as people name it ("5304", "older-6x", "generic"; "unknown" for a code the
// library does not know).
const char* ChipModelName(char chipCode);

// The cameras the library can see, rebuilt by each count. The opens by index walk the list of
// the last count (counting first only when it is empty); destroying any camera empties it.
namespace m_cam_finder {
Status Howmany_Vantrel_Camera(int* count);
// Where camera `index` of the last count is plugged in, without opening it (so a camera that
// cannot be opened can still be found on the bench or the line); 1 when there is no such index.
Status Listed_Camera_Location(int index, DeviceLocation* location);
}

}  // namespace zarvex
