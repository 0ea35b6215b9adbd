// The chips' own download engines behind controls 9 to 12 and 24: the image streams in
// chunks of the control-10 length, the chip keeps the XOR of every byte received and
// programs the flash itself.
//  - Sector kind (5303): entering download mode resets pointer and checksum; each 4 KiB
//    sector is erased the first time the pointer enters it; the first chunk (the image
//    header) is held back until the host says the download is complete (control 12), so
//    an unfinished download never looks like valid firmware.
//  - Command-list kind (5305): control 24 carries the parallel-flash style command list
//    (unlock, erase, unlock, program); chunks are programmed as they come (AND, no erase);
//    registers 0x0C/0x0D move the pointer. Writes below the writable boundary are dropped.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/chip_presets.h"
#include "sim/flash_controller.h"
#include "sim/spi_flash.h"

namespace zarvex::sim {

class DownloadEngine {
 public:
  DownloadEngine(DownloadKind kind, SpiFlash* part, FlashController* controller, DeviceTime* time)
      : kind_(kind), part_(part), controller_(controller), time_(time) {}

  DownloadKind Kind() const { return kind_; }
  bool Active() const { return active_; }
  void Enter();
  void Leave() { active_ = false; }
  // False when the chip refuses the request (no download in progress) or its flash
  // controller gave an operation up.
  bool Chunk(const uint8_t* data, uint32_t length);
  uint8_t Checksum() const { return checksum_; }
  bool Finish(uint8_t value);
  bool CommandList(const uint8_t* data, uint32_t length);
  void SetPointerHigh(uint8_t v) { pointer_ = (static_cast<uint32_t>(v) << 8) | (pointer_ & 0xFF); }
  void SetPointerLow(uint8_t v) { pointer_ = (pointer_ & ~0xFFu) | v; }
  uint32_t Pointer() const { return pointer_; }
  // First address the command-list engine may write (the boot loader lies below it).
  void SetWritableFrom(uint32_t address) { writableFrom_ = address; }

 private:
  DownloadKind kind_;
  SpiFlash* part_;
  FlashController* controller_;
  DeviceTime* time_;
  bool active_ = false;
  bool programming_ = false;  // command list: program prefix seen
  uint32_t pointer_ = 0;
  uint8_t checksum_ = 0;
  int64_t erasedSector_ = -1;  // sector kind: highest sector erased so far
  std::vector<uint8_t> firstChunk_;
  uint32_t writableFrom_ = 0;
};

}  // namespace zarvex::sim
