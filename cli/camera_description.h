// How the camera commands describe a camera: its place on the USB tree (known even for a
// camera that cannot be opened) and everything about an open one, as JSON and as text.
#pragma once
#include <nlohmann/json.hpp>

#include "zarvex/camera.h"

namespace zarvex::cli {

void AddPlace(nlohmann::ordered_json& j, const DeviceLocation& where);
// The "info" object: status, name, chip, flash part, place and strings.
nlohmann::ordered_json DescribeOpenCamera(camera& cam);
// The text block of a camera of "list" or "info".
void PrintCameraText(const nlohmann::ordered_json& c);

}  // namespace zarvex::cli
