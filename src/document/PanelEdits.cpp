/*
 * Builds the panel's edits as a name plus a lambda that holds its arguments by value, so making
 * one changes nothing until it is run on a text or artboard. Steps start from the value in the
 * text they are given, so texts of different sizes keep their differences, while typed values
 * replace it. Bounds are applied inside the lambdas, on the result about to be stored.
 */
#include "document/PanelEdits.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// max(v, bound), with the bound for a result that is not a number.
double atLeast(double v, double bound) {
    // std::max(v, bound) would hand back a v that is not a number, since comparing it is false.
    return std::isnan(v) ? bound : std::max(v, bound);
}

constexpr double minSizeStep = 1;
constexpr double minLineHeight = 0.1;
constexpr double minScale = 0.0001;

} // namespace

namespace TextEdits {

TextEdit alignText(TextAlign align) {
    return {QStringLiteral("Align Text"), [align](TextSpec& t) { t.align = align; }};
}

TextEdit fontSize(double typed, double scale) {
    return {QStringLiteral("Font Size"), [typed, scale](TextSpec& t) {
                // Written as a negation so that a typed value that is not a number is turned away
                // too.
                if (!(typed > 0)) return;
                // The lower bound keeps the division from reaching zero; an infinite or NaN scale
                // counts as 1. Typing 24 at scale 2 stores 12.
                const double s = std::isfinite(scale) ? std::max(scale, minScale) : 1;
                t.size = typed / s;
            }};
}

TextEdit fontSizeStep(double step) {
    return {QStringLiteral("Font Size"),
            [step](TextSpec& t) { t.size = atLeast(t.size + step, minSizeStep); }};
}

TextEdit letterSpacing(double typed) {
    return {QStringLiteral("Letter Spacing"), [typed](TextSpec& t) {
                if (!std::isnan(typed)) t.tracking = typed;
            }};
}

TextEdit letterSpacingStep(double step) {
    return {QStringLiteral("Letter Spacing"), [step](TextSpec& t) {
                if (!std::isnan(step)) t.tracking += step;
            }};
}

TextEdit lineHeight(double typed) {
    // 5 stays 5, but 5.5 becomes 0.055, which the edit then raises to 0.1.
    const double v = typed > 5 ? typed / 100 : typed;
    return {QStringLiteral("Line Height"),
            [v](TextSpec& t) { t.lineHeight = atLeast(v, minLineHeight); }};
}

TextEdit lineHeightStep(double step) {
    return {QStringLiteral("Line Height"), [step](TextSpec& t) {
                t.lineHeight = atLeast(t.lineHeight + 0.05 * step, minLineHeight);
            }};
}

TextEdit fontStyle(const QString& variant) {
    return {QStringLiteral("Font Style"), [variant](TextSpec& t) { t.variant = variant; }};
}

TextEdit font(const QString& name, const std::optional<FontFamily>& family) {
    return {QStringLiteral("Font"), [name, family](TextSpec& t) {
                // Reads the variant the text still has, so each text gets its own match.
                t.variant = family ? family->closest(t.variant) : QStringLiteral("400");
                t.family = name;
            }};
}

double displayScale(const AffineTransform& t) {
    // a = 0, b = 2 gives 2, just as a = 2, b = 0 does.
    return std::hypot(t.a, t.b);
}

} // namespace TextEdits

namespace BoardEdits {

BoardEdit rename(const QString& name) {
    return {QStringLiteral("Rename Artboard"), [name](Board& b) { b.name = name; }};
}

BoardEdit colour(const RGBA& color) {
    return {QStringLiteral("Artboard Colour"), [color](Board& b) { b.color = color; }};
}

BoardEdit size(Size size) {
    return {QStringLiteral("Artboard Size"), [size](Board& b) { b.rect.size = size; }};
}

BoardEdit rotate() {
    return {QStringLiteral("Rotate Artboard"),
            [](Board& b) { b.rect.size = Size(b.rect.size.height, b.rect.size.width); }};
}

} // namespace BoardEdits

} // namespace kestrova
