/*
 * Takes each string kind's next value from its rule (counter file, random draw or shop-floor input
 * name) or from the command-line serial number, hands it to the caller's writer, then advances the
 * counter file. PeekStringValue is the shared read behind both burning and display, and
 * BurnStrings adds the writing and advancing.
 */
#include "app/strings/string_burn.h"

#include "app/reporting/result_codes.h"
#include "app/strings/string_file.h"

namespace zarvex::app {
namespace {

// The shop-floor rule burns the input file's name; no name means nothing to burn.
StringValue ShopFloorValue(ShopFloor& shopFloor) {
  StringValue v;
  // A failed read and an empty name both give the no-input result text, which BurnStrings logs
  // before it fails.
  if (shopFloor.ReadName() != 0 || shopFloor.Name().empty()) {
    v.error = std::string(ResultText(result::kNoShopFloorInput)) + "\r\n";
    return v;
  }
  v.ok = true;
  v.value = shopFloor.Name();
  return v;
}

}  // namespace

StringValue PeekStringValue(const StringBurn& burn, StringKind kind) {
  const StringSettings& s = burn.settings.String(kind);
  if (s.rule == StringRule::kShopFloor) return ShopFloorValue(burn.shopFloor);
  return ReadStringValue(s.file, s.rule, burn.random);
}

std::string ShownStringValue(const StringBurn& burn, StringKind kind, const std::string& imageString) {
  // A kind that does not burn shows what stays in the image, except the module serial number,
  // which shows a fixed marker instead.
  if (!burn.settings.String(kind).burn) return kind == StringKind::kModuleSerial ? "*No update*" : imageString;
  if (burn.serialArgument) return *burn.serialArgument;
  StringValue v = PeekStringValue(burn, kind);
  return v.ok ? v.value : "";
}

int BurnStrings(const StringBurn& burn, const StringWriter& write) {
  for (StringKind kind : kStringKinds) {
    const StringSettings& s = burn.settings.String(kind);
    if (!s.burn) continue;
    if (burn.serialArgument) {
      if (kind == StringKind::kProduct) continue;
      if (write(kind, *burn.serialArgument) != 0) return kStringBurnFailed;
      continue;
    }
    StringValue v = PeekStringValue(burn, kind);
    if (!v.ok) {
      burn.log.Append(v.error);
      return kStringBurnFailed;
    }
    if (write(kind, v.value) != 0) return kStringBurnFailed;
    // Random and shop-floor values have no counter, so there is nothing to advance.
    if (s.rule != StringRule::kHex && s.rule != StringRule::kDecimal) continue;
    // Advance the counter as the file holds it now.
    StringValue again = ReadStringValue(s.file, s.rule, burn.random);
    std::string error = again.ok ? AdvanceStringValue(s.file, s.rule, again.marker, again.current, s.autoPlus != 0)
                                 : again.error;
    if (!error.empty()) {
      burn.log.Append(error);
      return kStringBurnFailed;
    }
  }
  return 0;
}

}  // namespace zarvex::app
