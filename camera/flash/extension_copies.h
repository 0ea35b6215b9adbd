// Where the deciphered copies of sealed extension files lie while a camera state lists them:
// a folder of the library's own under the temporary directory, readable by the owner only,
// removed with everything in it when the last list that holds it goes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zarvex {

class ExtensionCopyFolder {
 public:
  // A new folder with a unique name (0700); null when none can be made. A name that exists,
  // a link planted in the temporary directory included, is never taken over.
  static std::shared_ptr<ExtensionCopyFolder> Create();
  ~ExtensionCopyFolder();  // removes the copies and the folder
  ExtensionCopyFolder(const ExtensionCopyFolder&) = delete;
  ExtensionCopyFolder& operator=(const ExtensionCopyFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Writes the text whole as `name` (0600) and returns its path, or "" when it cannot.
  std::string Write(const std::string& name, const std::vector<uint8_t>& text) const;

 private:
  explicit ExtensionCopyFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace zarvex
