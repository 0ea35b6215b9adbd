// Shared by the flash identification and chip recognition tests: a scratch program directory
// (settings, extension folder) with its own temporary directory, and the log lines the
// library hands to the application's callback.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

#include "zarvex/camera.h"
#include "camera/flash/extension_cipher.h"
#include "platform/os/paths.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"

namespace zarvex::testing {

class ProgramDirFixture {
 public:
  ProgramDirFixture() {
    platform::SetProgramDirectory(program_.path().string());
    setenv("TMPDIR", temp_.path().string().c_str(), 1);
    log_.emplace();  // after the directories: the trace log reads its settings there
  }
  ~ProgramDirFixture() {
    log_.reset();
    platform::SetProgramDirectory("");
    unsetenv("TMPDIR");
  }

  void Settings(const std::string& ini) { program_.Write("setting.ini", ini); }
  // Writes a file into the extension folder; `sealed` enciphers it as "flash seal" does.
  std::string Extension(const std::string& name, const std::string& text, bool sealed = true) {
    std::filesystem::create_directories(program_.path() / "extension");
    std::string bytes = text;
    if (sealed) {
      const auto s = extension_cipher::Seal(text);
      bytes.assign(s->begin(), s->end());
    }
    return program_.Write("extension/" + name, bytes);
  }
  bool Logged(const std::string& text) const { return log_->Logged(text); }
  void ClearLog() { log_->Clear(); }

  ScratchDir program_, temp_;
  std::optional<test::LogCapture> log_;
};

// A flash description as users write it.
inline std::string FlashDescription(const std::string& name, const std::string& manu, const std::string& instruction,
                                    const std::string& device, const std::string& size,
                                    const std::string& sectorErase = "20") {
  return "[EXTENSION_TYPE]\r\nNAME=" + name + "\r\nCUSTOM_FLASH=1\r\n[FLASH_ID]\r\nMANU_ID=" + manu +
         "\r\nINSTRUCTION=" + instruction + "\r\nDEVICE_ID=" + device +
         "\r\n[FLASH_COMMAND]\r\nREAD=03\r\nFAST_READ=0B\r\nRDSR=05\r\nWREN=06\r\nWRDI=04\r\nSECTOR_ERASE=" +
         sectorErase +
         "\r\nBLOCK_ERASE=D8\r\nCHIP_ERASE=C7\r\nPAGE_PROGRAM=02\r\nAAI_PROGRAM=FF\r\nEWSR=FF\r\nWRSR=01\r\nPP32=00\r\n"
         "[OTHERS]\r\nREGISTER_STATUS_COUNT=1\r\nFLASH_SIZE=" +
         size + "\r\n";
}

}  // namespace zarvex::testing
