/*
 * Counts the cameras once, then opens each one by its index in that count and fills a
 * SurveyedCamera with its location, status and descriptor strings. A failed open keeps the
 * location from the listing and the system's explanation. A successful open refreshes the location
 * from the handle and reads the manufacturer, product and serial. DescribeForPeople turns a set of
 * these into indented lines for error messages.
 */
#include "cli/camera_survey.h"

#include "cli/cli_text.h"
#include "platform/os/status_detail.h"

namespace zarvex::cli {

std::vector<SurveyedCamera> SurveyCameras() {
  int count = 0;
  m_cam_finder::Howmany_Vantrel_Camera(&count);
  // A count left at 0 gives an empty survey.
  std::vector<SurveyedCamera> cameras(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    SurveyedCamera& c = cameras[static_cast<size_t>(i)];
    c.index = i;
    m_cam_finder::Listed_Camera_Location(i, &c.where);
    c.handle = std::make_unique<camera>();
    c.status = c.handle->VantrelCam_Init_IC('e', i);
    if (c.status != status::kOk) {
      c.reason = platform::StatusDetail(c.status);
      continue;
    }
    c.handle->Get_information_OS(&c.where);
    char manufacturer[64] = {}, product[64] = {}, serial[64] = {};
    c.handle->GetDescriptorString(manufacturer, product, serial);
    c.manufacturer = manufacturer;
    c.product = product;
    c.serial = serial;
  }
  return cameras;
}

std::string DescribeForPeople(const std::vector<const SurveyedCamera*>& cameras) {
  // Each entry starts with a newline (and this case with a space), so callers can append the
  // result straight after a colon.
  if (cameras.empty()) return " (no cameras)";
  std::string text;
  for (const SurveyedCamera* c : cameras) {
    text += "\n  [" + std::to_string(c->index) + "] location \"" + Latin1ToUtf8(c->where.location) + "\", port " +
            std::to_string(c->where.port) + " of hub \"" + Latin1ToUtf8(c->where.hubId) + "\", USB " +
            Hex(c->where.VID, 4).substr(2) + ":" + Hex(c->where.PID, 4).substr(2);
    if (c->status == status::kOk) {
      text += ", serial \"" + Latin1ToUtf8(c->serial.c_str()) + "\"";
    } else {
      text += ", cannot be opened (" + Hex(static_cast<uint32_t>(c->status), 8) + ")";
    }
  }
  return text;
}

}  // namespace zarvex::cli
