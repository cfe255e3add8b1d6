// The "text" section: font family, style, size, letter spacing, line height
// and alignment of the texts in the selection.
#include "inspector/Inspector.h"

#include "document/Document.h"
#include "document/PanelEdits.h"
#include "model/Expression.h"
#include "text/FontStore.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/FontPicker.h"

#include <QComboBox>
#include <QHBoxLayout>

namespace kestrova {

// Must run once: another call would append three more buttons to alignButtons. wireText comes last
// because it gives handlers only to the buttons already in that list.
void Inspector::buildText() {
    stylePopup->setFocusPolicy(Qt::NoFocus);
    // "Spacing" is the longest caption: its column gets the larger part of
    // the row, so that signed percentages show whole.
    QWidget* sizes = fieldGrid({sizeField, trackingField, leadingField}, 9, 11);

    auto* aligns = new QWidget;
    auto* row = new QHBoxLayout(aligns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const std::pair<Icon, const char*> cases[] = {{Icon::textLeft, "Align left"},
                                                  {Icon::textCenter, "Centre"},
                                                  {Icon::textRight, "Align right"}};
    // The order left, centre, right matters: wireText pairs button i with aligns[i], and
    // refreshText lights the button whose index equals the text's align value.
    for (const auto& [icon, tip] : cases) {
        auto* b = new IconButton(icon, 28, 18, QString::fromUtf8(tip));
        alignButtons.append(b);
        row->addWidget(b);
    }
    row->addStretch(1);
    addSection(QStringLiteral("text"), QStringLiteral("Text"),
               {familyButton, stylePopup, sizes, aligns});
    wireText();
}

namespace {

// A typed number with every occurrence of `drop` and every space removed;
// the rest must be one whole arithmetic expression.
std::optional<double> parseStripped(QString text, const QString& drop) {
    // The match is case-sensitive: "12 pt" leaves "12" and "6 pt + 6 pt" leaves "6+6", but "12 PT"
    // keeps its letters.
    text.remove(drop);
    text.remove(QLatin1Char(' '));
    if (text.isEmpty()) return std::nullopt;
    return evaluate(text);
}

} // namespace

// The handlers hold the panel through a QPointer and do nothing once it is gone. Edits come from
// TextEdits as a name and a function, which run hands to the document.
void Inspector::wireText() {
    QPointer<Inspector> self(this);
    // Runs a named text edit on the selection's texts.
    auto run = [self](const TextEdit& e) {
        if (Document* d = self ? self->doc() : nullptr) d->updateText(e.name, e.edit);
    };

    sizeField->onCommit = [self, run](const QString& text) {
        Document* d = self ? self->doc() : nullptr;
        if (!d) return;
        const std::optional<double> typed = parseStripped(text, QStringLiteral("pt"));
        // Written as !(x > 0) so that NaN is refused along with zero and negatives; refresh then
        // puts the real size back in the field.
        if (!typed || !(*typed > 0)) {
            self->refresh();
            return;
        }
        const QList<Item> texts = d->textItemsInSelection();
        // The field shows the size times the scale of the first text's transform: a 12 pt text
        // scaled by 2 reads 24. The typed number is in those terms, so that text's scale goes
        // along with it.
        const double scale =
            texts.isEmpty() ? 1.0 : TextEdits::displayScale(texts.front().transform);
        run(TextEdits::fontSize(*typed, scale));
    };
    sizeField->onStep = [run](double n) { run(TextEdits::fontSizeStep(n)); };

    // A typed percentage (the sign optional) runs the edit made from it; other
    // text shows the current value again.
    auto percentCommit = [self, run](TextEdit (*edit)(double)) {
        return [self, run, edit](const QString& text) {
            if (!self || !self->doc()) return;
            const std::optional<double> typed = parseStripped(text, QStringLiteral("%"));
            if (!typed) {
                self->refresh();
                return;
            }
            run(edit(*typed));
        };
    };
    trackingField->onCommit = percentCommit(&TextEdits::letterSpacing);
    trackingField->onStep = [run](double n) { run(TextEdits::letterSpacingStep(n)); };
    leadingField->onCommit = percentCommit(&TextEdits::lineHeight);
    leadingField->onStep = [run](double n) { run(TextEdits::lineHeightStep(n)); };

    const TextAlign aligns[] = {TextAlign::left, TextAlign::center, TextAlign::right};
    for (int i = 0; i < alignButtons.size() && i < 3; ++i) {
        const TextAlign align = aligns[i];
        alignButtons[i]->onClick = [run, align] { run(TextEdits::alignText(align)); };
    }

    // activated fires only for a choice by the user, so refreshText can refill the list and set
    // its index without starting an edit.
    connect(stylePopup, qOverload<int>(&QComboBox::activated), this, [self, run](int index) {
        if (!self) return;
        const QVariant data = self->stylePopup->itemData(index);
        // The data is the variant name refreshText stored beside the shown label.
        if (data.typeId() != QMetaType::QString) return;
        run(TextEdits::fontStyle(data.toString()));
    });

    familyButton->onClick = [self] {
        if (self) self->showFontPicker();
    };
}

void Inspector::pickFamily(const QString& name) {
    Document* d = doc();
    if (!d) return;
    const auto& catalogue = FontStore::shared().byName();
    const auto found = catalogue.find(name.toLower());
    // A family the catalogue lacks is still applied by name, with nullopt in place of its details.
    const std::optional<FontFamily> family =
        found == catalogue.end() ? std::nullopt : std::optional<FontFamily>(*found);
    // With no text selected, the pick changes only the default family and no text edit runs.
    if (d->textItemsInSelection().isEmpty()) {
        d->textDefaults.family = name;
        return;
    }
    const TextEdit e = TextEdits::font(name, family);
    d->updateText(e.name, e.edit);
}

void Inspector::showFontPicker() {
    Document* d = doc();
    if (!d) return;
    const QList<Item> texts = d->textItemsInSelection();
    const QString current =
        texts.isEmpty() ? d->textDefaults.family : texts.front().kind.asText()->family;
    // Made on first use and reused after; the panel is its parent and deletes it.
    if (!fontPicker_) {
        fontPicker_ = new FontPicker;
        fontPicker_->setParent(this);
    }
    QPointer<Inspector> self(this);
    fontPicker_->onPick = [self](const QString& name) {
        if (self) self->pickFamily(name);
    };
    fontPicker_->show(familyButton, current);
}

} // namespace kestrova
