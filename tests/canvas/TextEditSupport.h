#pragma once
// A canvas at zoom 1 with text defaults in the test's real font, and short
// ways to press keys and click in text mode.

#include "CanvasSupport.h"

#include "canvas/TextEditing.h"
#include "platform/UndoManager.h"

namespace kestrova::test {

class TextEditTest : public UnitViewTest {
protected:
    void SetUp() override {
        UnitViewTest::SetUp();
        TextSpec defaults;
        defaults.family = "Roboto";
        defaults.variant = "400";
        defaults.size = 100;
        defaults.lineHeight = 1.2;
        doc->textDefaults = defaults;
        canvas->onKerningStatus = [this](const QString& s) { statuses.append(s); };
    }

    // A text item at (50, 50) in the real font, added as one step, then
    // edited with the caret and anchor given.
    Uuid edit(const QString& string, int caretAt, std::optional<int> anchorAt = {},
              double size = 100) {
        Item item = text("Roboto", string, size, {50, 50});
        item.name = "Sample"; // a name of the user's, kept when editing ends
        add({item});
        doc->undoManager()->closeGroup();
        canvas->beginTextEdit(item.id, std::nullopt, false);
        canvas->caret = caretAt;
        canvas->anchor = anchorAt.value_or(caretAt);
        return item.id;
    }
    bool key(int k, Modifiers m = {}, QString typed = {}) {
        return canvas->textKeyDown(KeyEvent::press(k, m, std::move(typed)));
    }
    void type(const QString& s) {
        for (QChar c : s)
            key(Qt::Key_A, {}, QString(c));
    }
    QString string() const {
        const std::optional<TextSpec> textSpec = canvas->editingSpec();
        return textSpec ? textSpec->string : QString();
    }
    std::optional<KerningMap> kerning() const {
        const std::optional<TextSpec> textSpec = canvas->editingSpec();
        return textSpec ? textSpec->kerning : std::nullopt;
    }
    const TextSpec& specOf(const Uuid& id) const {
        found = doc->drawing.find(id);
        return *found->kind.asText();
    }
    // The world point in the middle height of line `line` at the caret
    // position `index` of the edited item at (50, 50).
    Point worldAt(const Uuid& id, qsizetype index, int line = 0) const {
        const TextLayoutPtr layout = Geometry::shared().layout(specOf(id));
        return {50 + layout->caretOffset(index),
                50 + layout->lines()[std::size_t(line)].top + layout->lineAdvance() / 2};
    }

    QStringList statuses;
    mutable std::optional<Item> found;
};

inline Modifiers shift() {
    return {.shift = true};
}
inline Modifiers alt() {
    return {.option = true};
}
inline Modifiers ctrl() {
    return {.command = true};
}
inline Modifiers altShift() {
    return {.shift = true, .option = true};
}
inline Modifiers ctrlShift() {
    return {.shift = true, .command = true};
}
inline Modifiers ctrlAlt() {
    return {.option = true, .command = true};
}

} // namespace kestrova::test
