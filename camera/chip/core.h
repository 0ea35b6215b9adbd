// The device context of an opened camera and the small operations every flash engine is built
// from: ISP and sensor registers, the memory window, the register-driven SPI master of the
// older chips, the upload of the flash part's instruction set, block and bulk flash transfers,
// the chip restart and the readers of the image header stored in flash. Every operation answers
// a status and stops at the first failing request, which it logs with its system text.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "camera/chip/device_context.h"
#include "camera/link/ext_node.h"
#include "zarvex/status.h"

namespace zarvex {

// Called with the flash address before each sector erase and each block transfer.
using FlashProgressCallback = void (*)(uint32_t address);

// One page-program record of the register-driven SPI master: three address bytes (most
// significant first), up to 32 data bytes and their count.
struct SpiPageRecord {
  static constexpr size_t kMaxData = 32;
  std::array<uint8_t, 3> address{};
  std::array<uint8_t, kMaxData> data{};
  uint16_t count = 0;
};

class core {
 public:
  static constexpr size_t kTextSize = DeviceContext::kTextSize;
  static constexpr uint16_t kUnknownUsbId = DeviceContext::kUnknownUsbId;
  static constexpr uint32_t kSectorSize = 4096;
  static constexpr uint32_t kFlashBlockSize = 64;   // control 22
  static constexpr uint32_t kBulkBlock4K = 4096;     // control 15 with address auto-advance
  static constexpr uint8_t kStageWriting = 23;
  // The register SPI engine's status poll: this many polls back to back, then 1 ms apart,
  // and a part still busy after kSpiWaitReadyLimit polls (several seconds) is given up with
  // hr::kTimeout; the longest status write or erase of a part takes well under a second.
  static constexpr uint32_t kSpiWaitReadyFastPolls = 16;
  static constexpr uint32_t kSpiWaitReadyLimit = 5000;

  // A core of its own (the camera's state record, tools, tests) owns its device context.
  core() : owned_(std::make_unique<DeviceContext>()), device_(owned_.get()) {}
  // A family core borrows its camera's context for its whole life.
  explicit core(DeviceContext& device) : device_(&device) {}
  core(const core&) = delete;
  core& operator=(const core&) = delete;

  DeviceContext& Device() const { return *device_; }
  ExtDevice* pExt() const { return device_->pExt; }

  // Registers.
  Status ReadRegister(uint16_t address, uint8_t* value);
  Status WriteRegister(uint16_t address, uint8_t value);
  // A register write whose failure the caller returns without a log line of its own.
  Status WriteRegisterUnlogged(uint16_t address, uint8_t value);
  Status ReadSensorRegister(uint16_t address, uint16_t* value);
  Status WriteSensorRegister(uint16_t address, uint16_t value);
  // The 32-bit memory window at address; the four bytes are copied as the device sends them.
  Status ReadMemory32(uint32_t address, uint8_t* out4);

  // Flash blocks through control 22: count 1..64 bytes at a flash address.
  Status ReadFlashBlock(uint32_t address, uint32_t count, uint8_t* out);
  // At most 64 bytes (63 on 'j', whose first byte is the count) on the extension-unit path,
  // 32 on the register SPI path of the older chips.
  Status WriteFlashBlock(uint32_t address, uint32_t count, const uint8_t* data);

  // Uploads the built-in instruction set of the flash type's class and answers the status of
  // the transfer-block length query that follows.
  Status UploadFlashCommand(uint8_t flashType);
  // Writes image bytes [start, end) to the same flash addresses: erase, then one request per
  // transfer block. Positions beyond the image are sent as 0xFF. The image's first byte is
  // flash address `origin` (0 for a whole image, the range start for a part of one).
  Status BasicDownloadSF(std::span<const uint8_t> image, uint8_t flashType, uint32_t start, uint32_t end,
                         uint8_t* stage, uint8_t* percent, FlashProgressCallback progress, uint32_t origin = 0);
  // Reads flash [start, end) into out at the same offsets from `origin`; out must reach end.
  Status BasicUploadSF(std::span<uint8_t> out, uint8_t flashType, uint32_t start, uint32_t end,
                       FlashProgressCallback progress, uint32_t origin = 0);
  // The 32-byte-page layout of the oldest chips, one sector at a time.
  Status BasicDownloadMX32(std::span<const uint8_t> image, uint32_t start, uint32_t end, uint8_t* stage,
                           uint8_t* percent, uint32_t origin = 0);
  Status WriteMX32Sector(const uint8_t* data4096, uint32_t address);
  // Programs `length` bytes (a multiple of 64) at an erased address in the split layout.
  Status WriteMX32Block(const uint8_t* data, uint32_t length, uint32_t address);
  // Whether this chip writes the part of `flashType` in the split layout: a 32-byte-page part
  // on the chips whose controller programs 64-byte units.
  bool WritesPagesSplit(uint8_t flashType);

  // Restarts the chip; it leaves the bus and comes back.
  Status ResetChip();

  // Readers of the image header in flash.
  Status GetStringTableBase(uint32_t* value);
  Status GetHeaderWord(uint32_t* value, uint32_t n);

  // Writes the family's code for the flash type's command-set class into an image before a
  // download; answers 1 (0x80004003 without pExt, 0x80070057 without an image). Images too
  // short for the family's position are left as they are.
  Status PatchImageFlashMode(std::span<uint8_t> image, uint8_t flashType);
  static int GetFlashCommandClass(uint8_t flashType);

  // Register-driven SPI engine (older chips): one register write and a busy wait per byte;
  // the instructions themselves are shared by every SPI path (camera/flash/spi_instructions.h).
  Status SpiRegBusyWait();
  Status SpiWriteEnable();
  Status SpiWriteDisable();
  Status SpiEnableWriteStatus();
  // Polls the status register until the write-in-progress bit clears; *statusByte gets the
  // last status read.
  Status SpiWaitReady(uint8_t* statusByte = nullptr);
  Status SpiWriteStatus(uint8_t value, uint8_t useEnableWriteStatus);
  Status SpiPageProgram(const SpiPageRecord& record);

 protected:
  // Null pExt: logged and answered with 0x80004003.
  bool CheckExt() const;
  // Logs a failing request with its system text and passes the status on.
  static Status Checked(Status s);
  Status SetBytes(uint32_t selector, uint32_t length, const uint8_t* data) {
    return Checked(pExt()->SetXU(selector, length, data));
  }
  Status GetBytes(uint32_t selector, uint32_t length, uint8_t* data) {
    return Checked(pExt()->GetXU(selector, length, data));
  }
  Status SetAddress(uint32_t selector, uint32_t address);
  // The register write, its failures logged or left to the caller.
  Status SendRegisterWrite(uint16_t address, uint8_t value, bool logFailure);
  Status SetByte(uint32_t selector, uint8_t value) { return SetBytes(selector, 1, &value); }
  Status QueryLength(uint32_t selector, uint32_t* length);
  // Reads the signature and header pointer of the image in flash; *valid is false without it.
  Status ReadHeaderPointer(bool* valid, uint32_t* pointer);
  Status ReadFlashWord(uint32_t address, uint32_t* value);
  // The loops both range downloads share: erase [start, end) by sectors ("SE: 0x%X" logged
  // when asked), then one set of control 15 per transfer block, the address sent once for
  // 4096-byte blocks (the device advances it) and before every block otherwise.
  // The image's (and out's) first byte is flash address `origin`.
  Status EraseAndWriteRange(std::span<const uint8_t> image, uint32_t origin, uint32_t start, uint32_t end,
                            uint32_t blockSize, uint8_t* stage, uint8_t* percent, FlashProgressCallback progress,
                            bool logErase);
  // The loops both range dumps share: flash [start, end) into out at the same offsets.
  Status ReadRange(std::span<uint8_t> out, uint32_t origin, uint32_t start, uint32_t end, uint32_t blockSize,
                   FlashProgressCallback progress);
  // The same through 64-byte reads of control 22, for cameras without a bulk data control.
  Status ReadRangeByFlashBlocks(std::span<uint8_t> out, uint32_t origin, uint32_t start, uint32_t end,
                                FlashProgressCallback progress);

 private:
  std::unique_ptr<DeviceContext> owned_;
  DeviceContext* device_;
};

}  // namespace zarvex
