#pragma once
// The pixels of an image file as the product stage gathers them: raw or
// Rice-expanded data as it stands, JPEG and GIF data fields decoded to
// 8-bit grey (the image structure then describes the decoded picture).
// Encrypted and otherwise coded data are no pixels.
#include <string>

#include "lritrx/LritHeaders.h"

namespace lritrx {

// False, with why, when the file gives no pixels.
bool UsablePixels(LritFile& file, std::string& why);

}  // namespace lritrx
