#include "app/ToolPalette.h"

#include "app/MenuBar.h"
#include "ui/Buttons.h"
#include "ui/Theme.h"
#include "ui/ViewUtilities.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace kestrova {

namespace {

Icon iconFor(Tool tool) {
    switch (tool) {
    case Tool::select:
        return Icon::move;
    case Tool::pen:
        return Icon::pen;
    case Tool::rect:
        return Icon::rect;
    case Tool::ellipse:
        return Icon::ellipse;
    case Tool::line:
        return Icon::line;
    case Tool::text:
        return Icon::text;
    case Tool::hand:
        return Icon::hand;
    case Tool::board:
        return Icon::board;
    }
    return Icon::move;
}

class Separator : public QWidget {
public:
    Separator() { setFixedSize(1, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Theme::hairline().resolve());
    }
};

} // namespace

const std::vector<Tool>& ToolPalette::order() {
    static const std::vector<Tool> tools = {Tool::select, Tool::hand,    Tool::board, Tool::pen,
                                            Tool::rect,   Tool::ellipse, Tool::line,  Tool::text};
    return tools;
}

ToolPalette::ToolPalette() {
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, int(0.18 * 255 + 0.5)));
    setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(4);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSizeConstraint(QLayout::SetFixedSize);
    QPointer<ToolPalette> self(this);
    for (Tool tool : order()) {
        auto* button =
            new IconButton(iconFor(tool), 34, 20, MenuBar::toolLabel(tool), [self, tool] {
                if (self && self->onPick) self->onPick(tool);
            });
        button->setFixedSize(34, 34);
        buttons_[tool] = button;
        row->addWidget(button, 0, Qt::AlignVCenter);
        if (tool == Tool::hand || tool == Tool::line)
            row->addWidget(new Separator, 0, Qt::AlignVCenter);
    }
}

void ToolPalette::select(Tool tool) {
    for (auto& [t, button] : buttons_) {
        button->setOn(t == tool);
        button->update();
    }
}

void ToolPalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::panel().resolve());
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace kestrova
