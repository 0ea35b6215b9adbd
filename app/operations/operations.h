// The three flash operations of the station (Download, Dump, Erase): each one's checks before it
// touches the camera, then its worker body, which talks to the camera library and leaves its
// summary in the worker text. A headless run performs both on the calling thread; the window
// runs the bodies on a worker thread of its own. Every check and body sets the result code, and
// the PASS/NG file is answered at the points each step names.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "app/cameras/camera_list.h"
#include "app/reporting/shop_floor.h"
#include "app/reporting/station_log.h"
#include "app/reporting/surface.h"
#include "app/settings/tool_settings.h"
#include "zarvex/status.h"

namespace zarvex::app {

class Operations {
 public:
  // All must outlive the operations.
  Operations(const ToolSettings& settings, CameraList& cameras, StationLog& log, ShopFloor& shopFloor, Surface& surface)
      : settings_(settings), cameras_(cameras), log_(log), shopFloor_(shopFloor), surface_(surface) {}

  // A headless run: nobody answers questions, and a refused image-family question ends the run
  // with "User abort" (the window's run keeps 9).
  void SetUnattended(bool on) { unattended_ = on; }
  // The command line's serial number: burned in place of every string's rule (not the product).
  void SetSerialArgument(std::optional<std::string> serial) { serialArgument_ = std::move(serial); }

  // Each runs the operation's checks and then its body; returns the result code.
  int Download();
  int Dump();
  int Erase();

  // The code of the last check or operation.
  int ResultCode() const { return resultCode_; }
  // The summary lines of the last worker body ("Download Success\r\n" and the like); it has no
  // length limit, so no line is ever cut.
  const std::string& WorkerText() const { return text_; }
  // The percentage the last download reported.
  int Progress() const;

 private:
  // Checks: each returns true when the operation goes on.
  bool CheckWriteProtection();
  bool CheckNotStreaming();
  bool CheckDownloadPreconditions();
  bool CheckImageOwner();

  int DownloadBody();
  int DumpBody();
  int EraseBody();
  // The download body's steps.
  bool PrefixMatchesCamera(const std::vector<uint8_t>& image, uint8_t flashType);
  bool KeptSectorsReadable(uint8_t flashType);
  Status WriteSerialOnly();
  void BurnStringsInto(std::vector<uint8_t>& image, size_t& length);
  // Erases sectors 0..count-1 as the chip numbers them, the first being flash sector `first`;
  // the number that failed.
  uint32_t EraseSectors(uint32_t first, uint32_t count, uint32_t flashSectors, uint8_t flashType);
  void PrepareEraseOnBootRom();
  int EraseFlash(uint8_t flashType, uint32_t flashSize);

  // Sets the result, logs the text and answers the PASS/NG file; returns the code.
  int Fail(int code, const std::string& text);
  int Finish(int code);  // stores the code and answers the PASS/NG file
  camera& Camera() { return *cameras_.Current(); }
  const CameraReadout& Readout() const { return cameras_.Readout(); }

  const ToolSettings& settings_;
  CameraList& cameras_;
  StationLog& log_;
  ShopFloor& shopFloor_;
  Surface& surface_;
  std::optional<std::string> serialArgument_;
  bool unattended_ = false;
  int resultCode_ = 0;
  std::string text_;
};

}  // namespace zarvex::app
