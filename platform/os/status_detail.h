// A failing system call's own words, kept beside the status they were mapped to, so that a
// program can say why (the status text alone says only "Access is denied.").
#pragma once
#include <string>

#include "platform/os/hresult.h"

namespace zarvex::platform {

// Remembers `text` as the reason for the last failure with `status` on this thread.
void NoteStatusDetail(hr::Status status, std::string text);
// The reason noted last on this thread, when it was noted for `status`; empty otherwise.
std::string StatusDetail(hr::Status status);
void ClearStatusDetail();

}  // namespace zarvex::platform
