// Fitting List1 to the window: the list takes the outer size less a fixed margin, above a
// minimum outer size.
#include "app/form1.h"

namespace mokuren {

namespace {
constexpr int kMinOuterHeight = 700;
constexpr int kMinOuterWidth = 120;
constexpr int kHeightNotForList = 1000;
constexpr int kWidthNotForList = 200;
}  // namespace

void Form1::Form_Resize() {
    const int outerHeight = window_.outerHeight();
    const int outerWidth = window_.outerWidth();
    if (outerHeight <= kMinOuterHeight || outerWidth <= kMinOuterWidth) return;
    const int height = outerHeight - kHeightNotForList;
    const int width = outerWidth - kWidthNotForList;
    // Between the minimum and the margin the size would be negative: keep the list as it was.
    if (height < 0 || width < 0) return;
    window_.setListHeight(height);
    window_.setListWidth(width);
}

}  // namespace mokuren
