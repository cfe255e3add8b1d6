#pragma once
// The named edits that the property panel passes to Document::updateText()
// and Document::updateBoard(): each gives the undo action name and the edit.
//
//     const TextEdit e = TextEdits::fontSizeStep(-1);
//     document.updateText(e.name, e.edit);
//
// Lower bounds hold for any input: a size step never stores a size below 1
// and a line height never goes below 0.1; where such a result is not a
// number, the bound is stored. A typed size or letter spacing that is not a
// number leaves the field as it was. What is out of range above is refused
// by the document.

#include "model/Drawing.h"
#include "model/TextSpec.h"
#include "text/FontFamily.h"

#include <functional>
#include <optional>

namespace kestrova {

struct TextEdit {
    QString name;
    std::function<void(TextSpec&)> edit;
};

struct BoardEdit {
    QString name;
    std::function<void(Board&)> edit;
};

namespace TextEdits {

// "Align Text".
TextEdit alignText(TextAlign align);
// "Font Size" typed: the panel shows sizes multiplied by the first text's
// displayScale(), so the stored size is typed ÷ scale. Only a typed size
// greater than 0 changes anything.
TextEdit fontSize(double typed, double scale);
// "Font Size" stepped by an arrow key or by dragging the field's label.
TextEdit fontSizeStep(double step);
// "Letter Spacing" typed and stepped.
TextEdit letterSpacing(double typed);
TextEdit letterSpacingStep(double step);
// "Line Height" typed (a value above 5 is read as a percentage: 120 and
// 1.2 both mean 1.2) and stepped (0.05 per step).
TextEdit lineHeight(double typed);
TextEdit lineHeightStep(double step);
// "Font Style": a variant of the text's family.
TextEdit fontStyle(const QString& variant);
// "Font": the picked family name, and the variant of the catalogue's
// family closest to each text's own ("400" when the catalogue lacks it).
TextEdit font(const QString& name, const std::optional<FontFamily>& family);

// √(a² + b²) of the transform: how much larger a text shows than its size.
double displayScale(const AffineTransform& t);

} // namespace TextEdits

namespace BoardEdits {

// "Rename Artboard".
BoardEdit rename(const QString& name);
// "Artboard Colour".
BoardEdit colour(const RGBA& color);
// "Artboard Size": the origin stays.
BoardEdit size(Size size);
// "Rotate Artboard": width and height exchanged, the origin kept.
BoardEdit rotate();

} // namespace BoardEdits

} // namespace kestrova
