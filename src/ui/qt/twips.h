// Twips (1440 per logical inch) <-> pixels at the screen's logical DPI.
#pragma once

#include <cmath>

namespace mokuren::qt {

inline constexpr double kTwipsPerInch = 1440.0;

inline int twipsToPixels(int twips, double logicalDpi) {
    return static_cast<int>(std::lround(twips * logicalDpi / kTwipsPerInch));
}

inline int pixelsToTwips(int pixels, double logicalDpi) {
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / logicalDpi));
}

}  // namespace mokuren::qt
