// The ways the host can drive SPI instructions on the camera's flash, behind one interface, so
// that flash identification and the status, enable and program instructions are written once:
// - the identification slot of the extension unit (control 7 <- 13, 8 <- command, get 23),
// - the SPI master of the chips that have one (registers 0x2C24..0x2C2A),
// - the register-driven byte engine (0x2020..0x2025, chip select at the process-wide level).
#pragma once
#include <cstdint>
#include <span>

#include "camera/chip/core.h"
#include "zarvex/status.h"

namespace zarvex {

class SpiPath {
 public:
  virtual ~SpiPath() = default;
  // Hands the flash bus to this path before instructions; `logged` false returns a failure
  // without a log line (the page program's own switch).
  virtual Status Claim(bool logged = true) { (void)logged; return status::kOk; }
  // Hands the bus back to the chip's flash controller.
  virtual Status Release() { return status::kOk; }
  // One instruction: chip select asserted, `out` shifted out, `in.size()` bytes clocked back,
  // chip select released. The first failing request ends it with its status.
  virtual Status Transfer(std::span<const uint8_t> out, std::span<uint8_t> in) = 0;
};

// The extension unit's identification slot. It carries only identification commands: the
// device sends the command and, for every command but 0x9F, three zero bytes of its own, so
// `out` is the command alone (0x9F) or the command and three zero bytes; anything else
// answers 0x80004001 without a request.
class SpiPathXuSlot final : public SpiPath {
 public:
  explicit SpiPathXuSlot(core& context) : context_(context) {}
  Status Transfer(std::span<const uint8_t> out, std::span<uint8_t> in) override;

 private:
  core& context_;
};

// The SPI master: prepare, push the bytes to send, the count to read, start, wait, pop.
class SpiPathMaster final : public SpiPath {
 public:
  explicit SpiPathMaster(core& context) : context_(context) {}
  Status Transfer(std::span<const uint8_t> out, std::span<uint8_t> in) override;

 private:
  core& context_;
};

// The register-driven byte engine: one register write and a busy wait per byte shifted out,
// a read of 0x2023, a busy wait and a read of 0x2024 per byte clocked in.
class SpiPathRegisterEngine final : public SpiPath {
 public:
  explicit SpiPathRegisterEngine(core& context) : context_(context) {}
  Status Claim(bool logged = true) override;
  Status Release() override;
  Status Transfer(std::span<const uint8_t> out, std::span<uint8_t> in) override;

 private:
  core& context_;
};

}  // namespace zarvex
