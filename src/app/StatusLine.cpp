/*
 * Shows a status text in a few wrapped lines that grow upwards from a fixed bottom edge. place()
 * and paintEvent() both get their lines from shownLines(), so the measured height and the drawn
 * text agree for the same width. Nothing else here sets the height, so place() has to run again
 * after the text or font changes.
 */
#include "app/StatusLine.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace kestrova {

StatusLine::StatusLine() {
    // Ignoring the width hint keeps a long text from widening the parent.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(0);
}

QSize StatusLine::sizeHint() const {
    return {0, fontMetrics().height()};
}

QSize StatusLine::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

QStringList StatusLine::shownLines(int width, bool* cut) const {
    if (cut) *cut = false;
    const QString shown = text().simplified();
    if (shown.isEmpty() || width <= 0) return {};
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    layout.beginLayout();
    for (int i = 0; i < maximumLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        lastStart = line.textStart();
        lines.append(shown.mid(line.textStart(), line.textLength()).trimmed());
    }
    // Asking for one line beyond the maximum tells whether text is left over.
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more && !lines.isEmpty()) {
        // The rest of the text after the last line's start, cut to fit.
        lines.last() = fontMetrics().elidedText(shown.mid(lastStart), Qt::ElideRight, width);
        if (cut) *cut = true;
    }
    return lines;
}

void StatusLine::place(int left, int bottom, int width) {
    width = std::max(0, width);
    bool cut = false;
    // An empty text still keeps the height of one line. Two lines of 16 pixels with bottom 600 put
    // the top at 568.
    const qsizetype count = std::max<qsizetype>(1, shownLines(width, &cut).size());
    const int height = int(count) * fontMetrics().height();
    setGeometry(left, bottom - height, width, height);
    // The whole text stays reachable: on hover when it is cut.
    setToolTip(cut ? text() : QString());
    update();
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Theme::secondary().resolve());
    painter.setFont(font());
    const QStringList lines = shownLines(width());
    const int lineHeight = fontMetrics().height();
    // The last line sits on the bottom edge.
    int y = height() - int(lines.size()) * lineHeight;
    for (const QString& line : lines) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace kestrova
