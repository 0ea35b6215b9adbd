/*
 * Reads an image file whole and copies it into a buffer padded with kImagePadding bytes of 0xFF.
 * It then asks the library for the identity the image would give a camera. Every outcome returns a
 * result code and a log line.
 */
#include "app/cameras/loaded_image.h"

#include <cstdio>

#include "app/reporting/result_codes.h"
#include "platform/os/system_message.h"
#include "platform/os/whole_file.h"

namespace zarvex::app {

ImageLoad LoadImage(const std::string& path) {
  ImageLoad load;
  const platform::WholeFile file = platform::ReadWholeFile(path, kMaxImageSize);
  if (!file.ok()) {
    load.result = result::kFwLoadFail;
    load.message = "Cannot open : \r\n  " + path + "\r\n";
    return load;
  }
  LoadedImage image;
  image.path = path;
  image.length = file.bytes.size();
  image.buffer.assign(file.bytes.begin(), file.bytes.end());
  image.buffer.resize(image.length + kImagePadding, 0xFF);
  // Given the file's own length, not the padded buffer size.
  const Status s = Get_information_BIN(&image.identity, image.buffer.data(), image.length);
  if (s != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "File open fail : [0x%X] ", static_cast<unsigned>(s));
    load.result = result::kFwLoadFail;
    load.message = text + platform::SystemMessageText(static_cast<uint32_t>(s)) + "\r\n";
    return load;
  }
  char text[64];
  // E.g. a 0x4800-byte file logs " (18.0 KB) ".
  std::snprintf(text, sizeof text, " (%.1f KB) \r\n\r\n", static_cast<double>(image.length) / 1024);
  load.message = "Loaded file : " + path + text;
  load.image = std::move(image);
  return load;
}

}  // namespace zarvex::app
