// Typing and editing text items directly on the canvas: the text tool's
// click, the caret and selection under the pointer and the keys, input
// methods, and the overlay of caret, selection and block frame.
//
// One edit, from its start to endTextEdit(), is one document gesture:
// every change is written in place and the end registers a single
// "Typing" step (none when nothing changed). Before any undo the canvas
// leaves its modes, which ends the edit first, so steps never interleave.

#include "canvas/TextEditing.h"
#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "pathops/Geometry.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrova {

// ---- String arithmetic -----------------------------------------------------

namespace TextEditing {

// Marks count, so a combining accent does not split its word. Surrogates do not, because half a
// pair cannot be classified; a letter outside the basic plane therefore acts as a separator.
bool isWordUnit(QChar c) {
    return !c.isSurrogate() && (c.isLetterOrNumber() || c.isMark());
}

// Skips the gap before p first and then the word, so the result is the start of a word: in "foo
// bar", 7 gives 4 and 4 gives 0. Without a word before p it is 0.
qsizetype wordPrev(const QString& s, qsizetype p) {
    p = std::clamp<qsizetype>(p, 0, s.size());
    while (p > 0 && !isWordUnit(s[p - 1]))
        --p;
    while (p > 0 && isWordUnit(s[p - 1]))
        --p;
    return p;
}

// Mirrors wordPrev() and so stops at the end of a word, not at the start of the next one: in "foo
// bar", 0 gives 3 and 3 gives 7.
qsizetype wordNext(const QString& s, qsizetype p) {
    p = std::clamp<qsizetype>(p, 0, s.size());
    while (p < s.size() && !isWordUnit(s[p]))
        ++p;
    while (p < s.size() && isWordUnit(s[p]))
        ++p;
    return p;
}

// Positions count UTF-16 units, while one visible character may take several: from 2, an "e"
// followed by a combining accent gives 0. This keeps the caret and Backspace from splitting such a
// character.
qsizetype graphemeBefore(const QString& s, qsizetype p) {
    p = std::clamp<qsizetype>(p, 0, s.size());
    if (p == 0) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(p);
    const qsizetype before = finder.toPreviousBoundary();
    return before < 0 ? 0 : before;
}

qsizetype graphemeAfter(const QString& s, qsizetype p) {
    p = std::clamp<qsizetype>(p, 0, s.size());
    // At the end there is nothing to step over, and the equal position tells deleteRange() that
    // there is nothing to delete.
    if (p == s.size()) return p;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(p);
    const qsizetype after = finder.toNextBoundary();
    return after < 0 ? s.size() : after;
}

// Picks the run around the character at p: a word, a stretch of spaces, or else a single grapheme.
// In "ab  cd", 1 gives {0, 2} and 2 gives {2, 4}. A p at or past the end means the last character.
std::pair<qsizetype, qsizetype> wordRange(const QString& s, qsizetype p) {
    if (s.isEmpty()) return {0, 0};
    p = std::clamp<qsizetype>(p, 0, s.size() - 1);
    const auto runOf = [&](auto inRun) {
        qsizetype start = p, end = p;
        while (start > 0 && inRun(s[start - 1]))
            --start;
        while (end < s.size() && inRun(s[end]))
            ++end;
        return std::pair{start, end};
    };
    if (isWordUnit(s[p])) return runOf(isWordUnit);
    // A line break is kept out of the run of spaces, so the range does not reach into the next
    // line; a break that is hit itself falls through to the last case.
    if (s[p] != u'\n' && s[p].isSpace())
        return runOf([](QChar c) { return c != u'\n' && c.isSpace(); });
    // Stepping back from p + 1 finds the start of the grapheme that holds p, even when p is the
    // second half of a surrogate pair.
    const qsizetype start = graphemeBefore(s, p + 1);
    return {start, graphemeAfter(s, start)};
}

QString normalizeLineBreaks(QString s) {
    // The pairs must go first; otherwise the "\r" of a pair would become a line break of its own
    // and double it.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

// Takes at most 40 graphemes of the first line, not 40 units, so the cut does not fall inside a
// visible character. An empty first line gives an empty name.
QString nameFor(const QString& s) {
    const QString line = s.section(u'\n', 0, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype end = 0;
    for (int count = 0; count < 40; ++count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        end = next;
    }
    return line.left(end);
}

} // namespace TextEditing

namespace {

using namespace TextEditing;

// Keeps the characters a key may type: no control characters, no DEL and
// none of the private-use range some systems give function keys.
QString typedCharacters(const QString& text) {
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Tabs and line breaks drop out here too; textKeyDown() inserts the break for Return
        // itself. Surrogates lie outside the excluded ranges, so characters outside the basic
        // plane pass through unit by unit.
        if (u < 0x20 || u == 0x7f || (u >= 0xf700 && u <= 0xf8ff)) continue;
        out.append(c);
    }
    return out;
}

} // namespace

// ---- State -----------------------------------------------------------------

std::optional<Item> CanvasView::editedItem() const {
    // The common gate for the editing code: it yields an item only in text mode and while the
    // drawing still holds that id as a text. The result is a copy, so references that callers take
    // into it stay readable while the drawing changes.
    const Document* d = doc();
    if (!d || !mode.isText()) return std::nullopt;
    std::optional<Item> item = d->drawing.find(mode.id);
    if (!item || !item->kind.isText()) return std::nullopt;
    return item;
}

std::optional<TextSpec> CanvasView::editingSpec() const {
    const std::optional<Item> item = editedItem();
    if (!item) return std::nullopt;
    return *item->kind.asText();
}

void CanvasView::setText(const QString& string, std::optional<KerningMap> kerning) {
    Document* d = doc();
    if (!d || !mode.isText()) return;
    // Begun again at each change, while endTextEdit() closes the gesture once for the whole edit.
    d->beginGesture();
    const Uuid id = mode.id;
    d->change(QStringLiteral("Typing"), [&](Drawing& drawing) {
        drawing.update(id, [&](Item& item) {
            const TextSpec* old = item.kind.asText();
            if (!old) return;
            // Starts from the old spec so that the size, line height and other settings survive;
            // the string and the kerning are replaced together because kerning refers to positions
            // in the string.
            TextSpec textSpec = *old;
            textSpec.string = string;
            textSpec.kerning = std::move(kerning);
            item.kind = Kind::text(std::move(textSpec));
            // Until its first line has words, the text keeps the default name.
            if (givenName_ && item.name == *givenName_) {
                // The name follows the first line as long as it is still the one this edit gave.
                // Typing "Hi" makes it "H", then "Hi", and givenName_ is updated along with it so
                // that the next comparison holds. A different name set meanwhile ends this.
                const QString name = nameFor(string);
                item.name = name.isEmpty() ? QStringLiteral("Text") : name;
                givenName_ = item.name;
            }
        });
    });
}

void CanvasView::setInputMethodEnabled(bool enabled) {
    setAttribute(Qt::WA_InputMethodEnabled, enabled);
    // The input method keeps its earlier answers until told to ask again. Without focus it is not
    // talking to this widget, so there is nothing to refresh.
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

// ---- Starting and ending ---------------------------------------------------

void CanvasView::textToolMouseDown(Point w, const PointerEvent&) {
    Document* d = doc();
    if (!d) return;
    // The innermost shape under the point, as a deep click finds it.
    const std::optional<Uuid> hitID = hitTest(w, true);
    const std::optional<Item> hit = hitID ? d->drawing.find(*hitID) : std::nullopt;
    // A press on an existing text edits that text instead of creating one on top; beginTextEdit()
    // itself ends an edit running in another text.
    if (hit && hit->kind.isText()) {
        setTool(Tool::select);
        beginTextEdit(hit->id, w, false);
        return;
    }
    // Closes the running edit's gesture first, so that the new text becomes a step of its own.
    if (mode.isText()) endTextEdit();

    TextSpec textSpec = d->textDefaults;
    textSpec.string.clear();
    Item item;
    item.name = QStringLiteral("Text");
    // Puts the middle of the first line at the click: with size 20 and line height 1.2 the line is
    // 24 high, so the origin lies 12 above the pointer.
    item.transform =
        AffineTransform::translation(w.x, w.y - textSpec.size * textSpec.lineHeight / 2);
    item.kind = Kind::text(std::move(textSpec));
    item.fill = RGBA{0, 0, 0, 1};
    item.stroke = std::nullopt;
    item.strokeWidth = 1;
    item.evenOdd = false;
    item.opacity = 1;
    item.cornerRadius = std::nullopt;

    // Creating the text and typing into it form one step.
    d->beginGesture();
    d->change(QStringLiteral("Typing"),
              [&](Drawing& drawing) { drawing.insert(item, std::nullopt, drawing.items.size()); });
    d->setSelection({item.id});
    setTool(Tool::select);
    // From here editedItem() finds the new item, and givenName_ lets setText() rename it from its
    // first line. The text is empty, so 0 is the one valid caret position.
    mode = Mode::text(item.id);
    givenName_ = item.name;
    caret = anchor = 0;
    setInputMethodEnabled(true);
    update();
}

// Refuses ids that are gone, items that are not text, and locked items, and leaves a running edit
// untouched in those cases. With selectAll or without a point the whole string is selected;
// otherwise the caret goes where the layout places w.
void CanvasView::beginTextEdit(const Uuid& id, std::optional<Point> w, bool selectAll) {
    Document* d = doc();
    if (!d) return;
    const std::optional<Item> item = d->drawing.find(id);
    if (!item || !item->kind.isText() || item->locked) return;
    // Another text's edit has to be closed before the mode changes, because endTextEdit() takes
    // the id it finishes from the mode.
    if (mode.isText() && mode.id != id) endTextEdit();

    // Editing on in the same text keeps what this edit gave it.
    if (!mode.isText())
        givenName_ = item->name.isEmpty() || item->name == QStringLiteral("Text")
                         ? std::optional<QString>(item->name)
                         : std::nullopt;
    d->setSelection({id});
    mode = Mode::text(id);
    d->beginGesture();
    const TextSpec& textSpec = *item->kind.asText();
    if (selectAll || !w) {
        anchor = 0;
        caret = int(textSpec.string.size());
    } else {
        const TextLayoutPtr layout = Geometry::shared().layout(textSpec);
        // The layout works in the text's own coordinates, so the world point goes through the
        // inverse transform; this is what makes clicks land correctly in moved, scaled or rotated
        // text.
        caret = anchor = int(layout->index(item->transform.inverted().map(*w)));
    }
    setInputMethodEnabled(true);
    update();
}

void CanvasView::endTextEdit() {
    if (!mode.isText()) return;
    const Uuid id = mode.id;
    // The mode is left before the document is touched, so a nested call made during the changes
    // below returns at once. The id is copied beforehand because this assignment replaces it.
    mode = Mode::normal();
    caret = anchor = 0;
    preedit_.clear();
    const std::optional<QString> givenName = std::exchange(givenName_, std::nullopt);
    // A selection drag has no text left to act on; other kinds of drag are kept.
    if (drag && std::holds_alternative<DragCase::TextSelect>(*drag)) drag.reset();
    setInputMethodEnabled(false);

    Document* d = doc();
    if (!d) {
        update();
        return;
    }
    const std::optional<Item> item = d->drawing.find(id);
    if (item && item->kind.isText()) {
        const QString& string = item->kind.asText()->string;
        // A text with nothing but white space would be invisible, so it is removed, and its id
        // leaves the selection so that this does not refer to a missing item.
        if (string.trimmed().isEmpty()) {
            d->change(QStringLiteral("Typing"), [&](Drawing& drawing) { drawing.remove(id); });
            QList<Uuid> selection = d->selection();
            selection.removeAll(id);
            d->setSelection(std::move(selection));
        } else if (item->name.isEmpty() || item->name == QStringLiteral("Text") ||
                   item->name == givenName) {
            // A default name, or the one the typing gave: the first line's.
            const QString name = nameFor(string);
            // A name chosen by hand passes none of the three tests and stays. When givenName holds
            // no value it equals no string, so it cannot match by accident.
            d->change(QStringLiteral("Typing"), [&](Drawing& drawing) {
                drawing.update(id, [&](Item& it) { it.name = name; });
            });
        }
    }
    // Comes after the removal or renaming so that these belong to the same step as the typing.
    d->endGesture(QStringLiteral("Typing"));
    update();
}

// ---- Pointer ---------------------------------------------------------------

bool CanvasView::textMouseDown(Point w, const PointerEvent& event) {
    const std::optional<Item> item = editedItem();
    if (!item) return true;
    // The margin of 4 view points becomes world units through the zoom: 2 units at zoom 2. A press
    // outside ends the edit and returns false, which tells the caller that the press was not used
    // up; the other paths return true.
    if (!Geometry::shared().hit(*item, w, 4 / zoom())) {
        endTextEdit();
        return false;
    }
    const TextSpec& textSpec = *item->kind.asText();
    const int length = int(textSpec.string.size());
    const TextLayoutPtr layout = Geometry::shared().layout(textSpec);
    const int i = int(layout->index(item->transform.inverted().map(w)));
    // Three clicks take the whole text and two take a word. Neither starts a TextSelect drag, so
    // this code gives later pointer movement nothing to change that selection with.
    if (event.clickCount == 3) {
        anchor = 0;
        caret = length;
    } else if (event.clickCount == 2) {
        // The index may be the position after the last character, so it is drawn back onto that
        // character. In an empty text, length - 1 is -1; the max makes it 0 and wordRange()
        // returns {0, 0}.
        const auto [start, end] = wordRange(textSpec.string, std::max(0, std::min(i, length - 1)));
        anchor = int(start);
        caret = int(end);
    } else {
        caret = i;
        // With Shift the anchor stays where it was, which extends the selection to the click.
        if (!event.modifiers.shift) anchor = i;
        drag = DragCase::TextSelect{};
    }
    update();
    return true;
}

void CanvasView::textDrag(Point w) {
    const std::optional<Item> item = editedItem();
    if (!item) return;
    const TextLayoutPtr layout = Geometry::shared().layout(*item->kind.asText());
    // Moves the caret alone. The anchor remains from the press, so the selection can grow to
    // either side of it.
    caret = int(layout->index(item->transform.inverted().map(w)));
    update();
}

// ---- Keys ------------------------------------------------------------------

bool CanvasView::textKeyDown(const KeyEvent& event) {
    if (event.kind != KeyEvent::Kind::press) return false;
    const std::optional<Item> item = editedItem();
    if (!item) return false;
    const TextSpec& textSpec = *item->kind.asText();
    const QString& s = textSpec.string;
    const int n = int(s.size());
    // Brings both positions into the present string, so that the indexing and range arithmetic
    // below start from valid values.
    caret = std::clamp(caret, 0, n);
    anchor = std::clamp(anchor, 0, n);
    const Modifiers& m = event.modifiers;
    const bool hasSelection = caret != anchor;
    const int lo = std::min(caret, anchor), hi = std::max(caret, anchor);

    // Turns the range into the selection and replaces it with nothing, so that deletion goes
    // through the same string and kerning update as typing. An empty range, such as Backspace at
    // the start, returns before anything is written.
    const auto deleteRange = [&](qsizetype from, qsizetype to) {
        if (from == to) return;
        anchor = int(from);
        caret = int(to);
        insertText(QString());
    };
    // With Shift the anchor stays and the selection grows or shrinks; without it both positions
    // move together and nothing is selected.
    const auto moveTo = [&](qsizetype p) {
        caret = int(std::clamp<qsizetype>(p, 0, n));
        if (!m.shift) anchor = caret;
        update();
    };
    const auto caretLine = [&]() -> const TextLayout::Line& {
        const TextLayoutPtr layout = Geometry::shared().layout(textSpec);
        return layout->lines()[std::size_t(layout->lineIndex(caret))];
    };

    switch (event.key) {
    case Qt::Key_Escape: {
        // The id is copied first, and the drawing is searched again afterwards, because ending the
        // edit removes a blank text.
        const Uuid id = item->id;
        endTextEdit();
        if (Document* d = doc())
            d->setSelection(d->drawing.find(id) ? QList<Uuid>{id} : QList<Uuid>{});
        return true;
    }
    case Qt::Key_Delete:
        // A selection takes precedence over the modifiers; without one, Option deletes to the end
        // of the word and a plain press removes one grapheme.
        if (hasSelection)
            deleteRange(lo, hi);
        else if (m.option)
            deleteRange(caret, wordNext(s, caret));
        else
            deleteRange(caret, graphemeAfter(s, caret));
        return true;
    case Qt::Key_Backspace:
        // As for Delete, but backwards, and Command deletes from the start of the caret's layout
        // line. With the caret already there the range is empty and nothing happens.
        if (hasSelection)
            deleteRange(lo, hi);
        else if (m.command)
            deleteRange(caretLine().range.location, caret);
        else if (m.option)
            deleteRange(wordPrev(s, caret), caret);
        else
            deleteRange(graphemeBefore(s, caret), caret);
        return true;
    case Qt::Key_Left:
        // Option without Shift changes the kerning, five times as strongly with Command. The word
        // step further down is therefore reached only with Option and Shift together, where it
        // extends the selection.
        if (m.option && !m.shift) {
            kern(m.command ? -100 : -20);
        } else if (!m.shift && hasSelection) {
            // A plain arrow key first collapses the selection to its near end without stepping on:
            // with 2 to 5 selected, Left goes to 2 and Right to 5.
            caret = anchor = lo;
            update();
        } else {
            moveTo(m.command  ? caretLine().range.location
                   : m.option ? wordPrev(s, caret)
                              : graphemeBefore(s, caret));
        }
        return true;
    case Qt::Key_Right:
        if (m.option && !m.shift) {
            kern(m.command ? 100 : 20);
        } else if (!m.shift && hasSelection) {
            caret = anchor = hi;
            update();
        } else {
            // With Command the caret goes to the end of its layout line, which may be a wrapped
            // line, not just one ended by a break.
            moveTo(m.command  ? caretLine().range.end()
                   : m.option ? wordNext(s, caret)
                              : graphemeAfter(s, caret));
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const TextLayoutPtr layout = Geometry::shared().layout(textSpec);
        const int line = layout->lineIndex(caret);
        const bool up = event.key == Qt::Key_Up;
        const int target = up ? line - 1 : line + 1;
        // Up from the first line goes to the start of the text and Down from the last to its end;
        // Command does the same from other lines. This check also keeps the index into lines()
        // within range.
        if (m.command || target < 0 || target >= int(layout->lines().size())) {
            moveTo(up ? 0 : n);
        } else {
            // The column is read afresh from the caret at each press, so after a short line the
            // movement goes on from that line's column. Adding 1 to the top puts the probe point
            // inside the target line, not on its border.
            const double x = layout->caretOffset(caret);
            moveTo(layout->index({x, layout->lines()[std::size_t(target)].top + 1}));
        }
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        insertText(QStringLiteral("\n"));
        return true;
    case Qt::Key_Tab:
    // Tab counts as handled but changes nothing.
    case Qt::Key_Backtab:
        return true;
    default:
        break;
    }
    // Menu shortcuts are never typed.
    if (m.command) return false;
    // A key that types nothing still returns true, so it counts as handled while a text is being
    // edited.
    const QString typed = typedCharacters(event.text);
    if (!typed.isEmpty()) insertText(typed);
    return true;
}

// The common path for typing, deleting and committed input: it replaces the selection, or inserts
// at the caret when there is none. With caret 5, anchor 2 and "x", lo is 2 and len is 3, and the
// caret ends at 3.
void CanvasView::insertText(const QString& text) {
    const std::optional<TextSpec> textSpec = editingSpec();
    if (!textSpec) return;
    const QString s = normalizeLineBreaks(text);
    const int n = int(textSpec->string.size());
    const int lo = std::clamp(std::min(caret, anchor), 0, n);
    const int len = std::clamp(std::max(caret, anchor), 0, n) - lo;
    QString string = textSpec->string;
    string.replace(lo, len, s);
    // Uses the length after the line breaks were normalized; a pasted "\r\n" counts as one unit,
    // and the raw length would put the caret too far on.
    caret = anchor = lo + int(s.size());
    // The kerning is remapped with the same start, old length and new length as the string, so
    // that both describe the same edit.
    setText(string, remapKerning(textSpec->kerning, lo, len, s.size()));
    update();
}

// ---- Input methods ---------------------------------------------------------

void CanvasView::inputMethodEvent(QInputMethodEvent* event) {
    if (!editingSpec()) {
        QWidget::inputMethodEvent(event);
        return;
    }
    const int n = int(editingSpec()->string.size());
    // The replacement start is relative to the caret: with caret 5, start -3 and length 3 the
    // range 2 to 5 becomes the selection, which the commit below overwrites.
    if (event->replacementLength() > 0) {
        // The composed text replaces characters around the caret.
        const int from = std::clamp(caret + event->replacementStart(), 0, n);
        anchor = from;
        caret = std::clamp(from + event->replacementLength(), 0, n);
    }
    // An empty commit still deletes a selection, so composing over selected text removes it first.
    // With neither text nor selection no change is written.
    if (!event->commitString().isEmpty() || caret != anchor) insertText(event->commitString());
    // The composed text is held outside the document and merely drawn beside the caret; it enters
    // the string once the input method commits it.
    preedit_ = event->preeditString();
    update();
    event->accept();
}

QVariant CanvasView::inputMethodQuery(Qt::InputMethodQuery query) const {
    const std::optional<Item> item = editedItem();
    if (!item) return QWidget::inputMethodQuery(query);
    const TextSpec& textSpec = *item->kind.asText();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        const TextLayoutPtr layout = Geometry::shared().layout(textSpec);
        const TextLayout::Line& line = layout->lines()[std::size_t(layout->lineIndex(caret))];
        // The item's transform comes first and the view's second, which gives widget coordinates,
        // as the input method expects.
        const AffineTransform t = item->transform * worldToView();
        const Point top = t.map({layout->caretOffset(caret), line.top});
        const Point bottom = t.map({layout->caretOffset(caret), line.top + layout->lineAdvance()});
        // One unit of width keeps the rectangle from being empty, and normalizing puts its corners
        // in order when the text is rotated or flipped.
        return QRectF(QPointF(top.x, top.y), QPointF(bottom.x + 1, bottom.y)).normalized();
    }
    // The whole string is reported as the surrounding text, so the caret and the anchor can be
    // given below without an offset.
    case Qt::ImSurroundingText:
        return textSpec.string;
    case Qt::ImCursorPosition:
        return caret;
    case Qt::ImAnchorPosition:
        return anchor;
    case Qt::ImCurrentSelection:
        return textSpec.string.mid(std::min(caret, anchor), std::abs(caret - anchor));
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// ---- Overlay ---------------------------------------------------------------

void CanvasView::drawTextEdit(QPainter& painter, const Item& item) {
    const TextSpec* textSpec = item.kind.asText();
    if (!textSpec) return;
    const TextLayoutPtr layout = Geometry::shared().layout(*textSpec);
    const AffineTransform t = item.transform * worldToView();
    // The length in the view of one unit along the text's x axis. The lower bound keeps the
    // divisions by s below from dividing by zero.
    const double s = std::max(std::hypot(t.a, t.b), 0.0001);
    const QColor accent = Theme::accent().resolve();

    painter.save();
    // Combined with the painter's present transform, this lets the frame, selection and caret be
    // drawn in the text's own coordinates, so they turn and scale with it.
    painter.setTransform(t.toQTransform(), true);
    painter.setRenderHint(QPainter::Antialiasing);

    double width = std::max(layout->width(), 1.0);
    // An empty or very narrow text gets a frame that can still be seen: 5 units wide at size 100,
    // and 2 at size 12, where 0.6 would be too thin.
    if (width < 2) width = std::max(0.05 * textSpec->size, 2.0);
    // Dividing by s cancels the scale of the transform: at s = 2 a pen of 0.5 units shows as 1
    // point.
    QPen pen(accent, 1 / s);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, 0, width, layout->height()));

    painter.setPen(Qt::NoPen);
    const int n = int(textSpec->string.size());
    // Painting works on clamped copies and leaves the editing state itself unchanged.
    const int c = std::clamp(caret, 0, n), a = std::clamp(anchor, 0, n);
    if (c != a) {
        QColor fill = accent;
        fill.setAlphaF(0.25f);
        const TextRange range{std::min(c, a), std::abs(c - a)};
        for (const Rect& r : layout->selectionRects(range))
            painter.fillRect(r.toQRectF(), fill);
    } else {
        const TextLayout::Line& line = layout->lines()[std::size_t(layout->lineIndex(c))];
        const double x = layout->caretOffset(c);
        const double advance = layout->lineAdvance();
        // The caret is 1.5 view points wide, centred on its offset, and covers the middle 80 % of
        // the line: with an advance of 20 it runs from 2 to 18 below the line's top.
        painter.fillRect(QRectF(x - 0.75 / s, line.top + 0.1 * advance, 1.5 / s, 0.8 * advance),
                         accent);
    }
    // The text's transform is dropped before the composed text is drawn, so that label stays
    // upright in view coordinates.
    painter.restore();

    if (!preedit_.isEmpty()) {
        const TextLayout::Line& line = layout->lines()[std::size_t(layout->lineIndex(c))];
        const Point top = t.map({layout->caretOffset(c), line.top});
        const Point bottom = t.map({layout->caretOffset(c), line.top + layout->lineAdvance()});
        // The distance between the mapped points gives the line height in the view, for rotated
        // text too.
        drawPreedit(painter, top, std::hypot(bottom.x - top.x, bottom.y - top.y));
    }
}

// The composed text in a small underlined label just right of the caret,
// in the interface font sized to the line within sensible bounds.
void CanvasView::drawPreedit(QPainter& painter, Point caretTop, double lineHeight) {
    QFont font = Theme::sized(this->font(), std::clamp(lineHeight * 0.6, 11.0, 48.0));
    font.setUnderline(true);
    const QFontMetricsF metrics(font);
    const QRectF box(caretTop.x + 2,
                     caretTop.y + std::max(0.0, (lineHeight - metrics.height()) / 2) - 2,
                     metrics.horizontalAdvance(preedit_) + 8, metrics.height() + 4);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::accent().resolve(), 1);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(box, 3, 3);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Text));
    // Takes off the padding of 4 and 2 on either side that the box was given, which leaves exactly
    // the measured room for the text.
    painter.drawText(box.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter, preedit_);
    painter.restore();
}

} // namespace kestrova
