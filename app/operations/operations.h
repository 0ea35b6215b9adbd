// The three flash operations as the station starts them: each one's checks before it touches
// the camera, then its work. The library of this build cannot yet write, read back or erase a
// camera's flash, so the work answers that plainly with the operation's failure code: a line
// script never sees success for something that was not done.
#pragma once
#include <string>

#include "app/cameras/camera_list.h"
#include "app/reporting/shop_floor.h"
#include "app/reporting/station_log.h"

namespace zarvex::app {

class Operations {
 public:
  // All must outlive the operations.
  Operations(CameraList& cameras, StationLog& log, ShopFloor& shopFloor)
      : cameras_(cameras), log_(log), shopFloor_(shopFloor) {}

  // Each returns the result code of the run.
  int Download();
  int Dump();
  int Erase();

 private:
  int Fail(int code, const std::string& text);
  int Unavailable(const char* operation, int code);

  CameraList& cameras_;
  StationLog& log_;
  ShopFloor& shopFloor_;
};

}  // namespace zarvex::app
