// The SPI-flash parts the bench can fit, and the instruction sets of their command classes.
// One table of data: identification answers, size, class, status-register width, page size.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zarvex::sim {

// The 13 entries of an instruction set: READ, FAST_READ, RDSR, WREN, WRDI, SECTOR_ERASE,
// BLOCK_ERASE, CHIP_ERASE, PAGE_PROGRAM, AAI_PROGRAM, EWSR, WRSR and the program mode (PP32).
// 0xFF marks an instruction the part does not have.
using CommandSet = std::array<uint8_t, 13>;
enum CommandIndex : uint8_t {
  kRead = 0, kFastRead, kRdsr, kWren, kWrdi, kSectorErase, kBlockErase, kChipErase,
  kPageProgram, kAai, kEwsr, kWrsr, kProgramMode
};

// The instruction set a part of the given command class understands (class 10 and unknown
// classes use the class-0 set).
const CommandSet& ClassCommandSet(uint8_t commandClass);

struct IdAnswer {
  bool present = false;
  std::array<uint8_t, 3> bytes{};
};

struct FlashPartInfo {
  uint8_t type = 0;            // the host's flash type number
  std::string name;
  uint32_t size = 0;           // bytes, a power of two
  uint8_t commandClass = 0;
  IdAnswer jedec;              // answer to 0x9F
  IdAnswer manufacturerDevice; // answer to 0x90 (after three address bytes)
  IdAnswer signature;          // answer to 0xAB (after three dummy bytes)
  uint8_t statusBytes = 1;     // width of the status register
  uint32_t pageSize = 256;
  std::optional<CommandSet> commands;  // the part's own instructions, when not its class's
};

// By name (case-insensitive) or by type number written as a decimal text.
std::optional<FlashPartInfo> FindFlashPart(const std::string& nameOrType);
std::optional<FlashPartInfo> FindFlashPart(uint8_t type);
// Every part of the table, in type order.
const std::array<FlashPartInfo, 74>& AllFlashParts();

}  // namespace zarvex::sim
