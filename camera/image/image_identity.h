// The identity an image would give a camera. ImageIdentity and Get_information_BIN are public
// (zarvex/image.h); the library's own callers include them through here.
#pragma once
#include "zarvex/image.h"
