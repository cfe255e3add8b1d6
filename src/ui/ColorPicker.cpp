/*
 * Holds one colour as HSB and keeps a square, two bars and a row of number fields in step with it.
 * Picks, typed text, steps and sampled colours become candidates for propose(), which clamps them,
 * stores a real change, refreshes the controls and then reports through onChange; setColor()
 * stores directly and stays silent. HSB is the master form because a grey has no hue in RGB, and
 * the stored one is kept for it. The view exists before any popover, and callbacks hold a QPointer
 * to the picker, so one that arrives after its deletion does nothing.
 */
#include "ui/ColorPicker.h"

#include "model/Expression.h"
#include "ui/Buttons.h"
#include "ui/ColorControls.h"
#include "ui/Field.h"
#include "ui/Popover.h"
#include "ui/ScreenSampler.h"
#include "ui/Swatch.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

const QString modeSetting = QStringLiteral("colorMode");
// The order of the entries in the menu, and the set of titles modeTitled() accepts.
constexpr ColorPicker::Mode allModes[] = {ColorPicker::Mode::hex, ColorPicker::Mode::rgb,
                                          ColorPicker::Mode::hsl, ColorPicker::Mode::hsb};

// Saturations below this are greys (rounding noise of the conversions).
constexpr double greyTolerance = 1e-9;

double clampUnit(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

// Reduces degrees into 0…360: negative values wrap round.
double wrapDegrees(double v) {
    // The inner fmod keeps the sign, so -30 becomes 330 after adding 360; the outer one brings a
    // sum of 360 or more back, so 360 gives 0.
    return std::fmod(std::fmod(v, 360.0) + 360.0, 360.0);
}

QString whole(double v) {
    // Going through an integer avoids the exponent form that QString::number may choose for a
    // double.
    return QString::number(static_cast<long long>(std::round(v)));
}

// The QPointer becomes null by itself when the picker is deleted, so it can be tested at any time.
QPointer<ColorPicker>& lastSwatchPicker() {
    static QPointer<ColorPicker> picker;
    return picker;
}

} // namespace

QString ColorPicker::title(Mode mode) {
    switch (mode) {
    case Mode::hex:
        return QStringLiteral("Hex");
    case Mode::rgb:
        return QStringLiteral("RGB");
    case Mode::hsl:
        return QStringLiteral("HSL");
    case Mode::hsb:
        return QStringLiteral("HSB");
    }
    return {};
}

std::optional<ColorPicker::Mode> ColorPicker::modeTitled(const QString& t) {
    for (Mode m : allModes)
        if (title(m) == t) return m;
    return std::nullopt;
}

ColorPicker::Mode ColorPicker::storedMode() {
    const QSettings settings;
    return modeTitled(settings.value(modeSetting).toString()).value_or(Mode::hex);
}

double ColorPicker::hslLightness(const HSB& c) {
    // For b = 0.8 and s = 0.5 the lightness is 0.8 * 0.75 = 0.6.
    return c.b * (1 - c.s / 2);
}

double ColorPicker::hslSaturation(const HSB& c) {
    const double l = hslLightness(c);
    // At black and white the divisor below would be 0. Otherwise b = 0.8 with lightness 0.6 gives
    // 0.2 / 0.4 = 0.5.
    if (l == 0 || l == 1) return 0;
    return (c.b - l) / std::min(l, 1 - l);
}

// The mode is read first because buildView() selects it in the menu and lays out its fields.
ColorPicker::ColorPicker() : mode_(storedMode()) {
    buildView();
}

ColorPicker::~ColorPicker() {
    if (sampler_) delete sampler_.data();
    if (popover_) {
        // The popover owns the view; it must not report a close from here.
        popover_->onClose = nullptr;
        delete popover_.data();
    }
    // If the popover deleted the view, view_ is null by now and this does nothing; a picker that
    // was never shown still owns its view.
    delete view_.data();
}

void ColorPicker::buildView() {
    auto* root = new QWidget;
    view_ = root;
    root->setFixedSize(240, 330);

    square_ = new SBSquare;
    hueBar_ = new Bar(Bar::Kind::hue);
    alphaBar_ = new Bar(Bar::Kind::alpha);
    QPointer<ColorPicker> self(this);
    // The pick replaces two components and takes the others from color_ at the time of the call,
    // so an edit committed just before it is kept.
    square_->onPick = [self](double s, double b) {
        if (self) self->propose({self->color_.h, s, b, self->color_.a});
    };
    hueBar_->onPick = [self](double v) {
        // The right end gives 360, which propose() limits to 359.99.
        if (self) self->propose({v * 360, self->color_.s, self->color_.b, self->color_.a});
    };
    alphaBar_->onPick = [self](double v) {
        if (self) self->propose({self->color_.h, self->color_.s, self->color_.b, v});
    };

    modePopup_ = new QComboBox;
    modePopup_->setFont(Theme::font());
    for (Mode m : allModes)
        modePopup_->addItem(title(m));
    modePopup_->setFixedWidth(64);
    modePopup_->setFocusPolicy(Qt::NoFocus);

    const QString tip = ScreenSampler::canGrabScreen()
                            ? QStringLiteral("Pick a colour from the screen")
                            : QStringLiteral("Pick a colour from this application's windows "
                                             "(the desktop does not allow reading the screen)");
    eyedropper_ = new IconButton(Icon::eyedropper, 28, 18, tip, [self] {
        if (self) self->sample();
    });

    auto* bars = new QVBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(8);
    bars->addWidget(hueBar_);
    bars->addWidget(alphaBar_);
    auto* toolRow = new QHBoxLayout;
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(8);
    toolRow->addWidget(eyedropper_, 0, Qt::AlignVCenter);
    toolRow->addLayout(bars, 1);

    fieldsRow_ = new QWidget;
    auto* rowLayout = new QHBoxLayout(fieldsRow_);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(4);
    hexField_ = new Field(QString());
    for (Field*& f : fields_)
        f = new Field(QString());
    alphaField_ = new Field(QString(), std::nullopt, 52.0);
    // These fields move in and out of the row's layout, so they get their parent here; it owns
    // them while they are out of the layout. They stay hidden until layoutFields() shows those of
    // the current mode.
    for (Field* f : {hexField_, fields_[0], fields_[1], fields_[2]}) {
        f->setParent(fieldsRow_);
        f->hide();
    }
    // Three numbers share about 90 points: the captionless fields keep only
    // a small inset and centre their text, so "255" shows whole.
    for (Field* f : {hexField_, fields_[0], fields_[1], fields_[2], alphaField_}) {
        f->layout()->setContentsMargins(1, 0, 1, 0);
        f->input()->setTextMargins(0, 0, 0, 0);
        f->input()->setAlignment(Qt::AlignCenter);
    }

    auto* fieldsLine = new QHBoxLayout;
    fieldsLine->setContentsMargins(0, 0, 0, 0);
    fieldsLine->setSpacing(4);
    fieldsLine->addWidget(modePopup_, 0, Qt::AlignVCenter);
    fieldsLine->addWidget(fieldsRow_, 1);
    fieldsLine->addWidget(alphaField_, 0, Qt::AlignVCenter);

    auto* stack = new QVBoxLayout(root);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(12);
    square_->setFixedHeight(200);
    stack->addWidget(square_);
    stack->addLayout(toolRow);
    stack->addLayout(fieldsLine);
    stack->addStretch(1);

    wireFields();
    modePopup_->setCurrentIndex(modePopup_->findText(title(mode_)));
    // activated reports only choices made by the user, so the selection above and the one in
    // setMode() don't come back through modeChosen().
    connect(modePopup_, &QComboBox::activated, this, [this] { modeChosen(); });
    layoutFields();
}

void ColorPicker::wireFields() {
    QPointer<ColorPicker> self(this);
    hexField_->onCommit = [self](const QString& text) {
        if (!self) return;
        const std::optional<RGBA> c = RGBA::fromHex(text);
        if (!c) {
            // The colour is unchanged; refreshing puts its own text back in place of the
            // unreadable input.
            self->refresh();
            return;
        }
        HSB next = HSB::fromRGBA(*c);
        // A grey carries no hue of its own. Keeping the current one stops the square and the hue
        // knob from jumping to red.
        if (next.s == 0) next.h = self->color_.h;
        // The hex field edits the colour alone; opacity stays with its own field.
        next.a = self->color_.a;
        self->propose(next);
    };
    for (int i = 0; i < 3; ++i) {
        fields_[i]->onCommit = [self, i](const QString& text) {
            if (!self) return;
            const std::optional<double> v = num(text);
            if (!v) {
                self->refresh();
                return;
            }
            // Compared with the rounded number on show: a red of 127.6 reads 128, and committing
            // 128 again must not shift the colour by the rounding.
            if (std::fabs(*v - self->current(i)) > 0.001) self->apply(i, *v);
        };
        fields_[i]->onStep = [self, i](double d) {
            if (!self) return;
            // Steps start from the whole number shown, not from the exact component.
            double v = self->current(i) + d;
            // A hue steps round the circle: 0 - 1 gives 359. Other components stop at their limits
            // when the colour is applied.
            if (self->mode_ != Mode::rgb && i == 0) v = std::fmod(v + 360, 360);
            self->apply(i, v);
        };
    }
    alphaField_->onCommit = [self](const QString& text) {
        if (!self) return;
        const std::optional<double> v = num(text);
        if (!v) {
            self->refresh();
            return;
        }
        HSB next = self->color_;
        next.a = *v / 100;
        self->propose(next);
    };
    alphaField_->onStep = [self](double d) {
        if (!self) return;
        HSB next = self->color_;
        // Rounded to whole percent first, so an opacity of 0.504, shown as 50%, steps up to 0.51.
        next.a = (std::round(next.a * 100) + d) / 100;
        self->propose(next);
    };
}

Field* ColorPicker::field(int index) const {
    return index >= 0 && index < 3 ? fields_[index] : nullptr;
}

QList<Field*> ColorPicker::shownFields() const {
    QList<Field*> shown;
    auto* layout = fieldsRow_->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* f = qobject_cast<Field*>(layout->itemAt(i)->widget())) shown.append(f);
    return shown;
}

void ColorPicker::layoutFields() {
    auto* layout = static_cast<QHBoxLayout*>(fieldsRow_->layout());
    // takeAt() hands over the layout item but not its widget, so the item is deleted and the field
    // kept for later. Hiding it matters, as it remains a child of the row and would still be
    // drawn.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->hide();
        delete item;
    }
    if (mode_ == Mode::hex) {
        layout->addWidget(hexField_, 1);
        hexField_->show();
    } else {
        for (Field* f : fields_) {
            layout->addWidget(f, 1);
            f->show();
        }
    }
    // The fields just shown may still hold the numbers of another mode.
    refresh();
}

void ColorPicker::setMode(Mode mode) {
    mode_ = mode;
    QSettings settings;
    settings.setValue(modeSetting, title(mode));
    const int index = modePopup_->findText(title(mode));
    if (modePopup_->currentIndex() != index) modePopup_->setCurrentIndex(index);
    layoutFields();
}

void ColorPicker::modeChosen() {
    setMode(modeTitled(modePopup_->currentText()).value_or(Mode::hex));
    refresh();
}

// Computes from color_, never from the field's text. A green of 0.5 in RGB mode is 127.5 and gives
// 128; a saturation of 0.5 gives 50.
double ColorPicker::current(int index) const {
    double v = 0;
    switch (mode_) {
    case Mode::hex:
        return 0;
    case Mode::rgb: {
        const RGBA c = color_.rgba();
        v = (index == 0 ? c.r : index == 1 ? c.g : c.b) * 255;
        break;
    }
    case Mode::hsl:
        v = index == 0 ? color_.h
                       : (index == 1 ? hslSaturation(color_) : hslLightness(color_)) * 100;
        break;
    case Mode::hsb:
        v = index == 0 ? color_.h : (index == 1 ? color_.s : color_.b) * 100;
        break;
    }
    return std::round(v);
}

// Pushes color_ into the controls, with the hue as a fraction of 360 for its bar. The square and
// bars don't call onPick from their setters, so this can't start another round of changes.
void ColorPicker::refresh() {
    square_->setHue(color_.h);
    square_->setSB(color_.s, color_.b);
    hueBar_->setValue(color_.h / 360);
    hueBar_->setHue(color_.h);
    alphaBar_->setValue(color_.a);
    alphaBar_->setRgb(color_.rgba());
    hexField_->setText(color_.rgba().hex().mid(1));
    // current() is 0 in hex mode, and the component fields are hidden then.
    if (mode_ != Mode::hex)
        for (int i = 0; i < 3; ++i)
            fields_[i]->setText(whole(current(i)));
    alphaField_->setText(whole(color_.a * 100) + QLatin1Char('%'));
}

void ColorPicker::propose(HSB c) {
    // Limited just below 360 instead of wrapped: at the right end of the bar a wrap to 0 would
    // throw the knob to the left end.
    c.h = std::isnan(c.h) ? 0.0 : std::clamp(c.h, 0.0, 359.99);
    c.s = clampUnit(c.s);
    c.b = clampUnit(c.b);
    c.a = clampUnit(c.a);
    // Compared after clamping, so dragging on beyond an edge reports nothing new.
    if (c == color_) return;
    color_ = c;
    // The colour is stored and shown before the report, so a listener that reads color() gets the
    // new value.
    refresh();
    if (onChange) onChange(color_.rgba());
}

void ColorPicker::apply(int index, double v) {
    switch (mode_) {
    case Mode::hex:
        return;
    case Mode::rgb: {
        RGBA c = color_.rgba();
        // Limits the input to 0 to 255 before scaling; NaN fails both comparisons and becomes 0.
        const double unit = v > 255 ? 1.0 : v >= 0 ? v / 255 : 0.0;
        (index == 0 ? c.r : index == 1 ? c.g : c.b) = unit;
        HSB next = HSB::fromRGBA(c);
        // Components read back from HSB differ in their last bits: a grey
        // typed as three equal numbers must count as a grey.
        if (next.s < greyTolerance) {
            next.s = 0;
            next.h = color_.h;
        }
        next.a = color_.a;
        propose(next);
        return;
    }
    case Mode::hsb: {
        HSB next = color_;
        if (index == 0)
            next.h = wrapDegrees(v);
        else if (index == 1)
            next.s = v / 100;
        else
            next.b = v / 100;
        propose(next);
        return;
    }
    case Mode::hsl: {
        // HSL is not stored, so both values are derived from the HSB colour, one is replaced, and
        // the pair is converted back.
        double l = hslLightness(color_), s = hslSaturation(color_);
        HSB next = color_;
        if (index == 0)
            next.h = wrapDegrees(v);
        else if (index == 1)
            s = std::clamp(v, 0.0, 100.0) / 100;
        else
            l = std::clamp(v, 0.0, 100.0) / 100;
        // Undoes hslLightness() and hslSaturation(): lightness 0.6 and saturation 0.5 give b = 0.6
        // + 0.5 * 0.4 = 0.8, then s = 2 * (1 - 0.75) = 0.5. Black is handled apart, as l / b would
        // divide by 0.
        const double b = l + s * std::min(l, 1 - l);
        next.b = b;
        next.s = b == 0 ? 0 : 2 * (1 - l / b);
        propose(next);
        return;
    }
    }
}

std::optional<double> ColorPicker::num(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('%'));
    t.remove(QChar(0x00B0));
    // Inner spaces go too, so "1 0" is read as 10.
    t.remove(QLatin1Char(' '));
    return evaluate(t);
}

void ColorPicker::setColor(const RGBA& color) {
    // Bypasses propose(), so opening the picker on a colour is not reported as a change.
    color_ = HSB::fromRGBA(color);
    refresh();
}

void ColorPicker::show(const RGBA& color, QWidget* anchor) {
    setColor(color);
    // Made at the first showing and used again while it exists; the view is handed to it only
    // then.
    if (!popover_) {
        popover_ = new Popover(view_);
        QPointer<ColorPicker> self(this);
        popover_->onClose = [self] {
            if (self) self->popoverClosed();
        };
    }
    popover_->setTransient(true);
    open_ = true;
    popover_->showBeside(anchor);
}

Popover* ColorPicker::popover() const {
    return open_ ? popover_.data() : nullptr;
}

void ColorPicker::close() {
    // open_ is not cleared here but in popoverClosed(), which the popover's onClose calls.
    if (open_ && popover_) popover_->close();
}

void ColorPicker::popoverClosed() {
    // Lets onClose run at most once for each showing. The flag drops before the call, so popover()
    // is already null for the listener.
    if (!open_) return;
    open_ = false;
    if (onClose) onClose();
}

void ColorPicker::sample() {
    // One sampler at a time; further clicks on the eyedropper are ignored while it runs.
    if (sampler_) return;
    // Clicking on the screen to sample must not close the popover.
    if (popover_) popover_->setTransient(false);
    QPointer<ColorPicker> self(this);
    sampler_ = new ScreenSampler([self](std::optional<RGBA> sampled) {
        if (self) self->endSampling(sampled);
    });
    // Started only after sampler_ is set, so endSampling() finds it even if the result comes at
    // once.
    sampler_->start();
}

ScreenSampler* ColorPicker::sampler() const {
    return sampler_.data();
}

void ColorPicker::endSampling(std::optional<RGBA> sampled) {
    // Done before looking at the result, so that sampling without a colour also restores the
    // popover's usual closing.
    if (popover_) popover_->setTransient(true);
    // This runs inside the sampler's own callback, so deletion waits for the event loop. Clearing
    // the pointer at once lets sample() start a new one meanwhile.
    if (sampler_) sampler_->deleteLater();
    sampler_ = nullptr;
    if (!sampled) return;
    HSB next = HSB::fromRGBA(*sampled);
    // A sampled colour replaces the hue, saturation and brightness; the opacity being edited is
    // kept.
    next.a = color_.a;
    propose(next);
}

// The picker has no parent and outlives its popover; the next call releases it. The swatch is held
// weakly, since it may be destroyed while the picker still exists.
ColorPicker* ColorPicker::openFor(Swatch& swatch) {
    auto* picker = new ColorPicker;
    QPointer<Swatch> weak(&swatch);
    picker->onChange = [weak](const RGBA& c) {
        if (weak) weak->pick(c);
    };
    picker->onClose = [weak] {
        if (weak) weak->endPicking();
    };
    picker->show(swatch.color(), &swatch);
    // Deferred deletion, so a call that comes from the old picker's own code can still return into
    // it.
    if (ColorPicker* old = lastSwatchPicker()) old->deleteLater();
    lastSwatchPicker() = picker;
    return picker;
}

ColorPicker* ColorPicker::swatchPicker() {
    return lastSwatchPicker();
}

} // namespace kestrova
