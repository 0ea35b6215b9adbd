// One run of the camera's download as its steps share it: the caller's arguments, the payload
// inside the working copy, and the camera's place on the bus read at the start. The steps
// before the family procedure (the chip's preparation) live beside the frame, one file each.
#pragma once
#include <cstdint>

#include "camera/device/camera_kdata.h"
#include "zarvex/camera.h"

namespace zarvex {

// Phase codes the download writes itself; the family procedure writes the others.
inline constexpr uint8_t kDownloadPreparing = 26;
inline constexpr uint8_t kDownloadFailed = 27;

struct DownloadJob {
  camera& cam;
  const uint8_t* image;  // as the caller passed it (an envelope stays enciphered here)
  size_t size;
  uint8_t* payload;      // inside the working copy, readable and writable 4096 bytes past its end
  uint32_t payloadSize;
  uint8_t flashType;
  int reserved1, reserved2;
  uint8_t* state;
  uint8_t* progress;
  int reset;
  int eraseAll;
  ProgressCallback callback;
  const uint8_t* extra;
  DeviceLocation location;  // read at the start; its hub id and port re-find the camera

  // The family core of the camera as it is open now (a re-find opens a new state record).
  MyCoreExtBaseCustom& Core() { return cam.hand->Core(); }
  uint8_t ChipSubCode() { return cam.hand->pExt()->ChipSubCode; }
  // Writes the phase and the percentage where the caller gave somewhere to write them.
  void Report(uint8_t phase, uint8_t percent) {
    if (state) *state = phase;
    if (progress) *progress = percent;
  }
};

// What a preparation ends with: its status, and whether the family procedure follows.
struct Prepared {
  Status status = status::kOk;
  bool download = false;
};
inline Prepared EndWith(Status s) { return {s, false}; }
inline Prepared DownloadNext(Status s = status::kOk) { return {s, true}; }

// The code-slot chip's policy: its Ext boot code, the secure rules and the switch into its
// Ext code or ROM.
Prepared PrepareCodeSlotChip(DownloadJob& job);
// The older chips: the code-bank chip's mode choice and downgrade rule, the ROM restart with
// re-finding, the reset to ROM, and the boot-loader check.
Prepared PrepareBankChip(DownloadJob& job);
Prepared PrepareRomRefindChip(DownloadJob& job);
Prepared PrepareResetToRomChip(DownloadJob& job);
Prepared PrepareBootLoaderChip(DownloadJob& job);

}  // namespace zarvex
