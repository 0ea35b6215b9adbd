/*
 * Keeps one status and its reason per thread; a newer note replaces the older one, and a lookup
 * for any other status answers empty.
 */
#include "platform/os/status_detail.h"

namespace zarvex::platform {
namespace {

struct Detail {
  hr::Status status = hr::kOk;
  std::string text;
};
thread_local Detail t_detail;

}  // namespace

void NoteStatusDetail(hr::Status status, std::string text) { t_detail = {status, std::move(text)}; }

std::string StatusDetail(hr::Status status) { return t_detail.status == status ? t_detail.text : std::string(); }

void ClearStatusDetail() { t_detail = {}; }

}  // namespace zarvex::platform
