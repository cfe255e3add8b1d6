#pragma once
// Helpers of the view tests: a shown, active window to hold views, and
// pixel sampling.

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace kestrova::testing {

// A top-level window shown on the (offscreen) platform and made active, so
// that keyboard focus works as for a person.
struct TestWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout* column = new QVBoxLayout(window.get());

    template <typename W> W* add(W* w) {
        column->addWidget(w);
        return w;
    }
    void show() {
        window->resize(240, 160);
        window->show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        // Activation focuses the first input; tests choose their own focus.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    }
};

// Pixels of an image whose alpha is above `threshold`.
inline int inkPixels(const QImage& image, int threshold = 16) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > threshold) ++n;
    return n;
}

// Alpha of the pixel at a point of the icon grid (24 units over the image).
inline int alphaAtGrid(const QImage& image, double gx, double gy) {
    const double s = image.width() / 24.0;
    return qAlpha(image.pixel(int(gx * s), int(gy * s)));
}

} // namespace kestrova::testing
