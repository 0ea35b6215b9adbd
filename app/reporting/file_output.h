// How the station puts bytes on disk. Files that other programs read whole (results, string
// counters, dumps) are replaced in one step; running logs grow by whole entries.
#pragma once
#include <string>

namespace zarvex::app {

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and renames it over
// `path`, so a reader sees the old file or the new one, never a part. False when it cannot.
bool ReplaceFile(const std::string& path, const std::string& bytes);

// Appends `bytes` in one write, creating the file when missing. False when it cannot.
bool AppendToFile(const std::string& path, const std::string& bytes);

// The bytes a text-mode stream stores: every line feed reaches the disk as CR LF, so a
// "\r\n" of the text is stored as CR CR LF. Stations on the line parse exactly these bytes.
std::string TextModeBytes(const std::string& text);

}  // namespace zarvex::app
