// Which cameras the program drives: the bench file that ZARVEX_BENCH names, else the
// system's real cameras.
#pragma once
#include <memory>
#include <string>

namespace zarvex::station {

class CameraBackend {
 public:
  CameraBackend();
  ~CameraBackend();
  // False with *error when the named bench cannot be opened.
  bool Start(std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zarvex::station
