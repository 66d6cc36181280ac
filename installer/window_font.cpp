/*
 * Gives the installer window its font, sized in pixels like the window's fixed geometry.
 */
#include "window_font.h"

#include <sondix/platform/fonts.h>

namespace sondix::installer {

namespace {
constexpr int kPixelSize = 11;
}

QFont windowFont() {
    QFont font(platform::windowFontFamily());
    font.setPixelSize(kPixelSize);
    return font;
}

} // namespace sondix::installer
