#pragma once
// The compact input of the side panels: a rounded box 24 points high with a
// caption (a short label or a small icon) and a borderless text input.
//
// The field does not interpret what is typed. Its owner receives the typed
// text through onCommit, once, when editing ends after the user changed the
// text (Return, Tab, an arrow step or the input losing the focus), and
// parses it (units, sums, percentages). With onStep set, the owner also
// receives signed step counts: ±1 for the Up and Down keys and ±1 for every
// 2 points of sideways drag over the caption (scrubbing), eight times that
// with Shift. The owner shows values with setText(); while the user edits
// the input such updates are held back and shown when editing ends.
//
// Return commits and hands the keyboard focus to the view that the focus
// target finds in the window (the canvas), or clears the focus; Escape
// restores the shown text without committing and hands the focus over the
// same way (without such a view the focus stays in the field).

#include "model/Unit.h"
#include "platform/NotificationCenter.h"
#include "ui/Icon.h"
#include "ui/InputEvents.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QWheelEvent;

namespace kestrova {

class Field : public QWidget, public InputHandler {
    Q_OBJECT
public:
    explicit Field(const QString& label, std::optional<Icon> icon = std::nullopt,
                   std::optional<double> width = std::nullopt);

    // The caption label (in the field only when the caption text is not
    // empty and there is no icon), the input, and the caption icon (null
    // without an icon).
    QLabel* label() const { return label_; }
    QLineEdit* input() const { return input_; }
    QWidget* iconView() const { return iconView_; }

    std::function<void(const QString&)> onCommit;
    // Setting it also enables scrubbing and arrow stepping.
    std::function<void(double)> onStep;

    // The text shown by the owner; see the class comment for when it shows.
    QString text() const;
    void setText(const QString& text);

    // Finds the view that takes the keyboard focus after Return or Escape in
    // a window (the canvas library installs one finding the canvas); null or
    // no finder: nothing takes it.
    using FocusTarget = std::function<QWidget*(QWidget* window)>;
    static void setFocusTarget(FocusTarget target);
    // The installed finder's answer for `window`; null without a finder.
    static QWidget* focusTargetIn(QWidget* window);

    // State as painted and as the pointer sees it.
    bool isEditing() const { return editing_; }
    bool hovering() const { return hovering_; }
    bool isScrubbing() const { return scrubStart_.has_value(); }
    double scrubAccumulator() const { return scrubAccum_; }
    // Empty without onStep: from x 0 to 4 points past the caption's right
    // edge (4 points wide without a caption), as high as the field.
    QRectF scrubZone() const;
    QColor background() const;
    bool showsBorder() const { return editing_; }

    bool pointerEvent(const PointerEvent& e) override;
    bool keyEvent(const KeyEvent& e) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTheme();
    void settleLayout() const;
    // Scrolls the input back to its first character, so that a value wider
    // than the input shows its leading digits and sign.
    void showFromStart();
    void step(double count);
    void commitIfTyped();
    // Hands a wheel event over the input to the scroll area the field lies
    // in; false when it lies in none.
    bool passWheel(QWheelEvent* event);
    // Gives the focus to the window's focus target; false when there is none.
    bool handFocusBack();

    QLabel* label_ = nullptr;
    QLineEdit* input_ = nullptr;
    QWidget* iconView_ = nullptr;
    QString shown_;
    std::optional<QPointF> scrubStart_;
    double scrubAccum_ = 0;
    bool hovering_ = false;
    bool stepping_ = false;
    bool typed_ = false;
    bool editing_ = false;
    // The owner set a text while the user was editing.
    bool heldBack_ = false;
    InputAdapter inputAdapter_;
    ObserverToken themeObserver_;
};

// One step of a length field in points for the document unit: 1 mm for
// millimetres, 1/16 inch for inches, 1 point for points.
double unitStep(Unit unit);

} // namespace kestrova
