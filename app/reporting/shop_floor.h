// The shop-floor exchange: the line system drops a name file into the input folder; the
// station takes the newest one's name for the camera, answers with a PASS/NG file of that name
// in the output folder, and deletes the input when the download is over.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/settings/tool_settings.h"
#include "platform/os/folder_listing.h"

namespace zarvex::app {

class ShopFloor {
 public:
  using Lister = std::function<std::vector<platform::FolderEntry>(const std::string& folder)>;

  // `settings` must outlive this object; the lister defaults to the system's.
  explicit ShopFloor(const ToolSettings& settings, Lister lister = platform::ListFolder);

  // Chooses the input file; 0, or 101 when there is none. Does nothing and returns 0 unless
  // the exchange is enabled.
  int ReadName();
  // The chosen file's name up to its last '.', and the rest from that '.' on.
  const std::string& Name() const { return name_; }
  const std::string& Extension() const { return extension_; }

  // Deletes the chosen input file (enabled exchange, not in rework).
  void DeleteInput() const;
  // Writes "<name>.txt" into the output folder through a temporary file (enabled exchange,
  // not in rework, and only when a name has been read: a result without a name would match
  // no camera).
  void WriteResult(int code) const;

  // The PASS/NG file's bytes for a code.
  static std::string ResultBytes(int code);

 private:
  const ToolSettings& settings_;
  Lister lister_;
  std::string name_, extension_;
};

}  // namespace zarvex::app
