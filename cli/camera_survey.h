// One count of the cameras, each opened by its place in that count and described. Destroying
// a camera empties the count's list (the next open would count again and could see other
// cameras), so the survey keeps every handle until it is dropped.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "zarvex/camera.h"

namespace zarvex::cli {

struct SurveyedCamera {
  int index = 0;
  Status status = status::kOk;  // of the open; a camera that failed keeps only its location
  std::string reason;                         // the system's words on a failed open, if any
  DeviceLocation where;
  std::string manufacturer, product, serial;  // Latin-1, as the library reads them
  std::unique_ptr<camera> handle;             // open when status is 0
};

std::vector<SurveyedCamera> SurveyCameras();

// One line per camera for messages: index, location, hub and port, USB identity, serial.
std::string DescribeForPeople(const std::vector<const SurveyedCamera*>& cameras);

}  // namespace zarvex::cli
