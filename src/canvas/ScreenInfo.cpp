#include "canvas/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kestrova {

std::optional<ScreenInfo> primaryScreenInfo() {
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) return std::nullopt;
    return ScreenInfo{double(screen->geometry().width()), screen->physicalSize().width()};
}

double realScaleFor(const std::optional<ScreenInfo>& screen) {
    // Displays that report no size say 0; anything this narrow is not a
    // size to believe either.
    if (!screen || !(screen->widthMM > 50)) return 1;
    const double scale = screen->widthPoints / (screen->widthMM / 25.4) / 72;
    if (std::isnan(scale)) return 0.5;
    return std::max(0.5, std::min(scale, 3.0));
}

} // namespace kestrova
