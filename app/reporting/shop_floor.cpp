/*
 * Runs the station's side of the shop-floor exchange. ReadName lists the input folder through the
 * stored lister, keeps the newest ".txt" file by the configured time rule, and splits its name
 * into a stored name and extension. DeleteInput and WriteResult then act on that stored pair, so
 * ReadName has to run first in each cycle. Both of them do nothing in rework, and WriteResult also
 * does nothing while no name is held.
 */
#include "app/reporting/shop_floor.h"

#include <unistd.h>

#include <cctype>

#include "app/reporting/file_output.h"
#include "app/reporting/result_codes.h"

namespace zarvex::app {
namespace {

// "*.txt" as the system's search matches it: the name ends in ".txt" in any case.
bool IsTextFile(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // Only the last four characters are lowered, so "Cam01.TXT" counts while "Cam01.txt.bak" does
  // not.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".txt";
}

int64_t TimeByRule(const platform::FolderEntry& e, int rule) {
  // Rule 1 picks the write time and rule 2 the creation time. Any other rule takes the access
  // time, and ReadName only lets 3 through.
  return rule == 1 ? e.writeTime : rule == 2 ? e.creationTime : e.accessTime;
}

}  // namespace

ShopFloor::ShopFloor(const ToolSettings& settings, Lister lister) : settings_(settings), lister_(std::move(lister)) {}

int ShopFloor::ReadName() {
  if (settings_.shopFloorEnable != 1) return 0;
  // These are cleared before the rule check. A bad rule or an empty folder therefore leaves no
  // name, and WriteResult then writes nothing.
  name_.clear();
  extension_.clear();
  const int rule = settings_.readTxtNameRule;
  if (rule < 1 || rule > 3) return result::kNoShopFloorInput;
  const platform::FolderEntry* chosen = nullptr;
  const auto entries = lister_(settings_.sfIn);
  for (const auto& e : entries) {
    if (e.directory || !IsTextFile(e.name)) continue;
    // Only a strictly later time replaces the choice: among equal times the first stays.
    if (!chosen || TimeByRule(e, rule) > TimeByRule(*chosen, rule)) chosen = &e;
  }
  if (!chosen) return result::kNoShopFloorInput;
  // The name passed IsTextFile, so a '.' is always found. For example, "SN123.TXT" gives the name
  // "SN123" and the extension ".TXT".
  const size_t dot = chosen->name.rfind('.');
  name_ = chosen->name.substr(0, dot);
  extension_ = chosen->name.substr(dot);
  return 0;
}

void ShopFloor::DeleteInput() const {
  if (settings_.shopFloorEnable != 1 || settings_.rework != 0) return;
  if (name_.empty() && extension_.empty()) return;
  ::unlink((settings_.sfIn + name_ + extension_).c_str());
}

std::string ShopFloor::ResultBytes(int code) {
  // Every code other than kSuccess gets the same NG header. The second line gives the code in
  // decimal and ResultText's words for it, and the whole text goes through TextModeBytes.
  std::string text = code == result::kSuccess ? "PASS,\r\n" : "NG,E0010,\r\n";
  text += std::to_string(code) + "," + ResultText(code) + "\r\n";
  return TextModeBytes(text);
}

void ShopFloor::WriteResult(int code) const {
  if (settings_.shopFloorEnable != 1 || settings_.rework != 0 || name_.empty()) return;
  // The output name always ends in lowercase ".txt", whatever case the input's extension had.
  ReplaceFile(settings_.sfOut + name_ + ".txt", ResultBytes(code));
}

}  // namespace zarvex::app
