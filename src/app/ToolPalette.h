#pragma once
// The floating bar of tool buttons over the canvas. It shows the current
// tool and reports picks; it never switches its own buttons: the window
// follows the canvas's tool with select().

#include "model/Enums.h"

#include <QWidget>

#include <functional>
#include <map>

namespace kestrova {

class IconButton;

class ToolPalette : public QWidget {
public:
    ToolPalette();

    // Marks exactly the given tool's button.
    void select(Tool tool);
    // Called with a button's tool when it is clicked.
    std::function<void(Tool)> onPick;

    IconButton* button(Tool tool) const { return buttons_.at(tool); }
    // Left to right.
    static const std::vector<Tool>& order();
    // How many times the shadow under the palette was blurred.
    int shadowRenders() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class Shadow;
    std::map<Tool, IconButton*> buttons_;
    Shadow* shadow_ = nullptr;
};

} // namespace kestrova
