#pragma once
// The window's status line: hints and the reasons of refused commands, in
// secondary text over the bottom of the canvas.
//
// It never asks for room (long texts never widen the window). Its owner
// gives it a room (left edge, bottom edge, width); the line wraps at word
// boundaries into at most two lines and grows upwards. A text that needs
// more is cut at the end of the second line with an ellipsis and shows
// whole in the line's tooltip.

#include <QLabel>

namespace kestrova {

class StatusLine final : public QLabel {
public:
    // The narrowest room the line keeps: about 40 characters of the
    // interface font per line. Narrower room beside the tool palette moves
    // the line above the palette.
    static constexpr int minimumRoom = 240;
    static constexpr int maximumLines = 2;

    StatusLine();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Places the line in its room for the current text: its bottom edge at
    // `bottom`, as many lines high as the text needs.
    void place(int left, int bottom, int width);
    // The lines the text is shown in at `width`; `cut` tells whether the
    // text needed more than maximumLines.
    QStringList shownLines(int width, bool* cut = nullptr) const;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace kestrova
