#pragma once
// What the canvas needs to know of the display it is shown on, to make
// 100 % mean real size: the screen's width in view points and its physical
// width. The provider is injectable so that tests and headless runs can
// stand in for a real monitor.

#include <functional>
#include <optional>

namespace kestrova {

struct ScreenInfo {
    double widthPoints = 0; // the screen's width in view points
    double widthMM = 0;     // its physical width; 0 when the display reports none
};

using ScreenInfoProvider = std::function<std::optional<ScreenInfo>()>;

// The primary screen as Qt reports it; none without one.
std::optional<ScreenInfo> primaryScreenInfo();

// The zoom at which one document point covers a point (1/72 inch) on the
// display: its points per inch ÷ 72, kept within 0.5…3. Without a screen, or
// for a display that reports a physical width of 50 mm or less, 1.
double realScaleFor(const std::optional<ScreenInfo>& screen);

} // namespace kestrova
