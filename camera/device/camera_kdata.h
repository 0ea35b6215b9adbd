// The per-camera state record behind a camera handle: the device context (which its nine
// family cores borrow), the cores and the transport objects it owns.
#pragma once
#include <memory>
#include <vector>

#include "camera/chip/chip_codes.h"
#include "zarvex/camera.h"
#include "camera/flash/core_interface.h"
#include "camera/link/ext_node.h"

namespace zarvex {

class camera::kData : public CoreInterface {
 public:
  kData() = default;
  // Destroys the trace-log instance (the next statement re-creates it and re-reads the
  // settings), then the transport objects, the cores and the context; the extension lists
  // of the cores and of this record go with them, and so do the deciphered copies they list.
  ~kData() override;

  // Recognises the chip from its IC identifier (register 0x20FF) and USB identity.
  Status RecognizeISP(uint8_t ic, uint16_t vid, uint16_t pid, uint16_t rev);

  // Transport objects, created on first need and owned here; the context points at them.
  ExtDevice& EnsureExt();
  ExtNode& EnsureUart();
  ExtNode& EnsureI2c();
  // Drops every control reference and the filter (before the next device is examined).
  void ReleaseDeviceReferences();

  // The family core that serves this camera's chip.
  MyCoreExtBaseCustom& Core() { return CoreFor(pExt() ? pExt()->ChipCode : chip_code::kNotRecognised); }

  // The code-bank chips' dump work buffer: replaced by each of their dumps, released when one
  // fails.
  std::vector<uint8_t> dumpBuffer;

 private:
  std::unique_ptr<ExtDevice> ext_;
  std::unique_ptr<ExtNode> uart_;
  std::unique_ptr<ExtNode> i2c_;
};

}  // namespace zarvex
