#pragma once
// Flat panel buttons that paint their own hover state from Theme colours:
// IconButton (a square button showing one icon, which owners can mark as
// on) and TextButton (a rounded button with a medium-weight title). A click
// is a press and a release of the left button inside the button.

#include "ui/Icon.h"
#include "ui/InputEvents.h"
#include "ui/Theme.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace kestrova {

class IconButton : public QWidget, public InputHandler {
    Q_OBJECT
public:
    IconButton(Icon icon, double side, double iconSize, const QString& toolTip = {},
               std::function<void()> onClick = {});

    std::function<void()> onClick;

    // Shown as switched on: accent background, white icon. Only owners set it.
    bool isOn() const { return on_; }
    void setOn(bool on);
    // The icon's colour while enabled and not on; initially Theme::text.
    const ThemeColor& tint() const { return tint_; }
    void setTint(const ThemeColor& tint);
    void setIcon(Icon icon);
    Icon icon() const { return icon_; }

    // What a click does: runs onClick. The button never switches itself on.
    void click();

    // The background painted now (none when clear) and the icon's colour.
    std::optional<QColor> background() const;
    QColor iconColor() const;
    bool hovering() const { return hovering_; }

    bool pointerEvent(const PointerEvent& e) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    Icon icon_;
    double iconSize_;
    std::shared_ptr<const IconImage> image_;
    ThemeColor tint_;
    bool on_ = false;
    bool hovering_ = false;
    bool armed_ = false;
    InputAdapter input_;
};

class TextButton : public QWidget, public InputHandler {
    Q_OBJECT
public:
    explicit TextButton(const QString& title, std::function<void()> action = {});

    std::function<void()> onClick;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    // Where the title sits: centred unless a row of the panel puts it at
    // the leading edge.
    void setTitleAlignment(Qt::Alignment alignment);
    void click();

    QColor background() const;
    bool hovering() const { return hovering_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    bool pointerEvent(const PointerEvent& e) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString title_;
    Qt::Alignment titleAlignment_ = Qt::AlignCenter;
    bool hovering_ = false;
    bool armed_ = false;
    InputAdapter input_;
};

} // namespace kestrova
