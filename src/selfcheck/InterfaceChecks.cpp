// The interface checks of the self-check: the real views of the document
// window that shows the document (layers list, a panel field, the status
// line, the layers toggle, the font picker, Open Recent, kerning on the
// canvas, the inspector's proportional resize, Paste Style and pasting SVG
// out of a chat reply), driven with input structs handed straight to their
// handlers. The window is laid out explicitly before every measurement;
// nothing waits for a timer or a turn of the event loop.

#include "selfcheck/FixtureText.h"
#include "selfcheck/InterfaceCheckText.h"
#include "selfcheck/SelfTest.h"

#include "app/AppDelegate.h"
#include "app/CommandRouter.h"
#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "model/DocumentFormat.h"
#include "pathops/Geometry.h"
#include "platform/DocumentController.h"
#include "text/TextLayout.h"
#include "ui/Field.h"
#include "ui/FontPicker.h"
#include "ui/LayersPanel.h"
#include "ui/ViewUtilities.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextEdit>

#include <cmath>

namespace kestrova {

namespace {

using selfcheck::Check;
using selfcheck::UndoGroup;
using namespace selfcheck::iface;

// The parts of the document window that the checks drive; any but the
// window and its list may be missing, which silences the checks needing it.
struct DocumentWindow {
    QWidget* window = nullptr;
    LayersOutline* list = nullptr;
    CanvasView* canvas = nullptr;
    Inspector* inspector = nullptr;
    WindowController* controller = nullptr;
};

// The first top-level window holding a layers list: the windows of the
// document come first, then every other top-level widget.
std::optional<DocumentWindow> findDocumentWindow(Document& document) {
    QList<QWidget*> windows;
    for (const auto& controller : document.windowControllers())
        if (auto* c = dynamic_cast<WindowController*>(controller.get()); c && c->window())
            windows.append(c->window());
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && !windows.contains(w)) windows.append(w);
    for (QWidget* w : windows) {
        LayersOutline* list = firstDescendant<LayersOutline>(w);
        if (!list) continue;
        DocumentWindow found;
        found.window = w;
        found.list = list;
        found.canvas = firstDescendant<CanvasView>(w);
        found.inspector = firstDescendant<Inspector>(w);
        found.controller =
            dynamic_cast<WindowController*>(CommandRouter::shared().windowResponder(w));
        return found;
    }
    return std::nullopt;
}

void activateLayouts(QWidget* widget) {
    if (QLayout* layout = widget->layout()) layout->activate();
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) activateLayouts(w);
}

// Brings every geometry of the window up to date now: pending layout
// requests (splitters, layouts invalidated by shown or hidden views) are
// handled and every layout is activated, outermost first.
void layOut(QWidget* window) {
    for (int pass = 0; pass < 2; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        activateLayouts(window);
    }
}

// The window's keyboard focus is in a text input.
bool isTextView(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// Makes the window's first responder nothing.
void resignFirstResponder(QWidget* window) {
    if (QWidget* focus = window->focusWidget()) focus->clearFocus();
}

Item fixture(const QString& name, Kind kind, double x, double y) {
    Item item;
    item.name = name;
    item.kind = std::move(kind);
    item.transform = AffineTransform::translation(x, y);
    item.fill = RGBA{0.78, 0.78, 0.78, 1};
    item.strokeWidth = 1;
    return item;
}

Item textFixture() {
    const TextSpec textSpec =
        selfcheck::fixtureText(QStringLiteral("AV"), QStringLiteral("Pacifico"), 100);
    Item item = fixture(QStringLiteral("AV"), Kind::text(textSpec), 2600, 0);
    item.fill = RGBA{0, 0, 0, 1};
    return item;
}

std::optional<Kerning> kerningOf(const Drawing& drawing, const Uuid& id) {
    if (const std::optional<Item> item = drawing.find(id))
        if (const TextSpec* textSpec = item->kind.asText()) return textSpec->kerning;
    return std::nullopt;
}

class InterfaceRun {
public:
    InterfaceRun(Document& document, const Check& check, const UndoGroup& undoGroup,
                 const QString& outDir, DocumentWindow parts)
        : doc_(document), check_(check), undoGroup_(undoGroup), outDir_(outDir),
          w_(std::move(parts)) {}

    void run() {
        layersKeys();
        fieldCommits();
        longHint();
        if (w_.controller && w_.canvas) layersToggle();
        if (w_.canvas) fontArrows();
        if (AppDelegate::current()) openRecent(*AppDelegate::current());
        if (w_.canvas) kerning();
        if (w_.inspector) constrainProportions();
        pasteStyle();
        if (w_.canvas) pasteChatReply();
        // The style fixtures go last.
        doc_.setSelection({styleSource_, styleTarget_});
        undoGroup_([&] { doc_.deleteSelection(); });
    }

private:
    void insert(const QList<Item>& items) {
        undoGroup_([&] { doc_.insert(items, QStringLiteral("Test"), true); });
    }
    bool holds(const Uuid& id) const { return doc_.drawing.find(id).has_value(); }

    // The Delete key in the list, and Edit › Delete sent
    // up the chain from the list.
    void layersKeys() {
        const Item a = fixture(QStringLiteral("A"), Kind::rect(10, 10), 2000, 0);
        const Item b = fixture(QStringLiteral("B"), Kind::rect(10, 10), 2100, 0);
        insert({a, b});

        w_.list->setFocus(Qt::OtherFocusReason);
        doc_.setSelection({a.id});
        // The key that deletes backwards (labelled Delete on some keyboards).
        const KeyEvent deleteKey = KeyEvent::press(Qt::Key_Backspace, {}, QString(QChar(0x7F)));
        undoGroup_([&] { w_.list->keyEvent(deleteKey); });
        check_(QStringLiteral("Delete key in Layers"), !holds(a.id), {});

        doc_.setSelection({b.id});
        w_.list->setFocus(Qt::OtherFocusReason);
        undoGroup_([&] {
            CommandRouter::shared().tryToPerform(QStringLiteral("delete:"), nullptr, w_.list);
        });
        check_(QStringLiteral("Edit › Delete with Layers focused"), !holds(b.id), {});
    }

    // A panel field commits only what was typed, once.
    void fieldCommits() {
        auto* field = new Field(QStringLiteral("T"), std::nullopt, std::nullopt);
        field->setParent(w_.window);
        field->setGeometry(0, 0, 120, 24);
        field->show();
        if (QLayout* layout = field->layout()) layout->activate();
        QStringList commits;
        field->onCommit = [&commits](const QString& text) { commits.append(text); };
        field->setText(QStringLiteral("old"));
        // The click at (100, 12) of the field, in window coordinates and
        // handed back to the field in its own.
        const QPoint inWindow = field->mapTo(w_.window, QPoint(100, 12));
        const PointerEvent click = PointerEvent::press(field->mapFrom(w_.window, inWindow));

        field->pointerEvent(click);
        const bool focused = isTextView(w_.window->focusWidget());
        resignFirstResponder(w_.window);
        check_(QStringLiteral("focused field without typing does not commit"),
               focused && commits.isEmpty(),
               QStringLiteral("focused ") + boolText(focused) + QStringLiteral(", commits ") +
                   listText(commits));

        field->pointerEvent(click);
        if (auto* input = qobject_cast<QLineEdit*>(w_.window->focusWidget())) {
            input->setSelection(0, 3);
            input->insert(QStringLiteral("new"));
        } else if (auto* edit = qobject_cast<QTextEdit*>(w_.window->focusWidget())) {
            edit->setPlainText(QStringLiteral("new"));
        }
        resignFirstResponder(w_.window);
        check_(QStringLiteral("typed field commits once"),
               commits == QStringList{QStringLiteral("new")}, listText(commits));
        delete field;
    }

    // A long status text never widens the window. The status line is
    // placed by hand, so the window's width alone would not notice a line
    // that asks for room: the line itself is measured too. It must show the
    // hint, stay within its room, and ask any layout it sits in for no more
    // width than it has.
    void longHint() {
        layOut(w_.window);
        windowWidth_ = w_.window->width();
        QLabel* line = w_.controller ? w_.controller->statusLabel() : nullptr;
        const QRect lineBefore = line ? line->geometry() : QRect();
        const QString hint = QStringLiteral("A very long hint that keeps going. ").repeated(40);
        if (w_.canvas && w_.canvas->onStatus) w_.canvas->onStatus(hint);
        layOut(w_.window);
        const double now = w_.window->width();
        QString lineProblem;
        if (line && w_.canvas && w_.canvas->onStatus) {
            const QWidget* room = line->parentWidget();
            const int asks = QWidgetItem(line).minimumSize().width();
            if (line->text() != hint)
                lineProblem = QStringLiteral("the status line does not show the hint");
            else if (line->width() > lineBefore.width() ||
                     (room && !room->rect().contains(line->geometry())))
                lineProblem = QStringLiteral("status line ") + num(lineBefore.width()) +
                              QStringLiteral(" → ") + num(line->width()) + QStringLiteral(" wide");
            else if (asks > line->width())
                lineProblem = QStringLiteral("status line asks for ") + num(asks);
        }
        check_(QStringLiteral("long hint keeps the window width"),
               std::abs(now - windowWidth_) < 0.5 && lineProblem.isEmpty(),
               num(windowWidth_) + QStringLiteral(" → ") + num(now) +
                   (lineProblem.isEmpty() ? QString() : QStringLiteral(", ") + lineProblem));
    }

    // Hiding the layers panel gives its room to the canvas
    // and takes the keyboard focus out of the list; showing it gives the
    // room back.
    void layersToggle() {
        const double c = w_.canvas->width();
        const QWidget* holder = w_.list->parentWidget();
        const double layersWidth = holder ? holder->width() : 0;

        w_.list->setFocus(Qt::OtherFocusReason);
        w_.controller->toggleLayers();
        layOut(w_.window);
        const double hidden = w_.canvas->width();
        const bool focusLeft = !qobject_cast<LayersOutline*>(w_.window->focusWidget());
        check_(QStringLiteral("hide Layers widens the canvas"),
               !w_.controller->layersShown() && hidden > c + 150 &&
                   std::abs(w_.window->width() - windowWidth_) < 0.5 && focusLeft,
               num(c) + QStringLiteral(" → ") + num(hidden));

        w_.controller->toggleLayers();
        layOut(w_.window);
        const double shown = w_.canvas->width();
        check_(QStringLiteral("show Layers restores it"),
               w_.controller->layersShown() && std::abs(shown - c) < 1,
               num(shown) + QStringLiteral(" vs ") + num(c) + QStringLiteral(", layers ") +
                   num(layersWidth));
    }

    // The picker's arrow steps apply each family at once;
    // the family last tried joins the recent ones when the popover closes.
    void fontArrows() {
        FontPicker picker;
        QStringList picks;
        picker.onPick = [&picks](const QString& family) { picks.append(family); };
        picker.show(w_.canvas, QStringLiteral("Roboto"));
        picker.step(+1);
        picker.step(+1);
        picker.step(-1);
        check_(QStringLiteral("font arrows apply each font"),
               picks.size() == 3 && picks[0] != QStringLiteral("Roboto") && picks[2] == picks[0],
               listText(picks));

        picker.close();
        // Nothing picked is nothing kept: the check passes only when a
        // family was tried and heads the recent ones.
        const QStringList recent = FontPicker::recentFonts();
        check_(QStringLiteral("kept font joins recents"),
               !picks.isEmpty() && !recent.isEmpty() && recent.first() == picks.last(), {});
    }

    // A document noted as recent heads the Open Recent menu,
    // which ends with Clear Menu.
    void openRecent(AppDelegate& delegate) {
        const QString path = QDir(outDir_).filePath(QStringLiteral("recent-test.kestrova"));
        // A document that cannot be encoded or written is only not on disk.
        try {
            const QByteArray bytes = doc_.data(QStringLiteral("kestrova"));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
        } catch (const FormatError&) {
        }
        delegate.documentController().noteRecentDocument(path);
        QMenu menu;
        delegate.menuNeedsUpdate(&menu);
        const QList<QAction*> items = menu.actions();
        QStringList titles;
        for (const QAction* item : items)
            titles.append(item->text());
        const bool pass = !items.isEmpty() &&
                          items.first()->data().toString() == QFileInfo(path).absoluteFilePath() &&
                          items.last()->text() == QStringLiteral("Clear Menu");
        check_(QStringLiteral("Open Recent lists recent drawings"), pass,
               titles.join(QStringLiteral(", ")));
    }

    // Option-Left kerns the gap at the caret, typing
    // before the pair moves the kern with it, and the file keeps it.
    void kerning() {
        const Item av = textFixture();
        insert({av});
        const double oldWidth = Geometry::shared().layout(*av.kind.asText())->width();

        CanvasView& canvas = *w_.canvas;
        canvas.beginTextEdit(av.id, std::nullopt, false);
        canvas.caret = canvas.anchor = 1;
        Modifiers option;
        option.option = true;
        const KeyEvent optionLeft = KeyEvent::press(Qt::Key_Left, option);
        canvas.textKeyDown(optionLeft);
        canvas.textKeyDown(optionLeft);

        std::optional<Kerning> kern;
        double newWidth = 0;
        if (const std::optional<Item> item = doc_.drawing.find(av.id))
            if (const TextSpec* textSpec = item->kind.asText()) {
                kern = textSpec->kerning;
                newWidth = Geometry::shared().layout(*textSpec)->width();
            }
        const double narrower = oldWidth - newWidth;
        check_(QStringLiteral("Option-Left twice: gap 40 tighter"),
               kern == Kerning{{1, -40.0}} && std::abs(narrower - 4) <= 0.01,
               kerningText(kern) + QStringLiteral(", ") + QString::asprintf("%.2f", narrower) +
                   QStringLiteral(" narrower"));

        canvas.caret = canvas.anchor = 0;
        canvas.insertText(QStringLiteral("X"));
        kern = kerningOf(doc_.drawing, av.id);
        check_(QStringLiteral("typing before the pair keeps its kerning"),
               kern == Kerning{{2, -40.0}}, kerningText(kern));

        undoGroup_([&] { canvas.endTextEdit(); });
        std::optional<Kerning> saved;
        try {
            saved = kerningOf(DocumentFormat::readDrawing(doc_.data(QStringLiteral("kestrova"))),
                              av.id);
        } catch (const FormatError&) {
        }
        check_(QStringLiteral("kerning is saved"), saved == Kerning{{2, -40.0}}, {});
        doc_.setSelection({av.id});
        undoGroup_([&] { doc_.deleteSelection(); });
    }

    // With the proportion lock on, a width alone scales the
    // height too; with it off, a height alone leaves the width.
    void constrainProportions() {
        const QString key = QLatin1String(constrainProportionsKey);
        const QVariant noted = QSettings().value(key);
        insert({fixture(QStringLiteral("Box"), Kind::rect(144, 72), 2600, 300)});

        QSettings().setValue(key, true);
        undoGroup_([&] { w_.inspector->resize(288, std::nullopt); });
        const QSizeF s1 = w_.inspector->currentSize();
        QSettings().setValue(key, false);
        undoGroup_([&] { w_.inspector->resize(std::nullopt, 100); });
        const QSizeF s2 = w_.inspector->currentSize();
        if (noted.isValid())
            QSettings().setValue(key, noted);
        else
            QSettings().remove(key);

        const auto near = [](QSizeF s, double w, double h) {
            return std::abs(s.width() - w) <= 0.01 && std::abs(s.height() - h) <= 0.01;
        };
        check_(QStringLiteral("constrain proportions: width 288 makes height 144; off, height "
                              "alone"),
               near(s1, 288, 144) && near(s2, 288, 100),
               sizeText(s1.width(), s1.height()) + QStringLiteral(", ") +
                   sizeText(s2.width(), s2.height()));
        undoGroup_([&] { doc_.deleteSelection(); });
    }

    // Paste Style copies fill, stroke, width and opacity
    // and leaves the shape alone.
    void pasteStyle() {
        Item s = fixture(QStringLiteral("S"), Kind::rect(10, 10), 2200, 0);
        s.fill = RGBA::fromHex(QStringLiteral("#FF0000"));
        s.stroke = RGBA::fromHex(QStringLiteral("#00FF00"));
        s.strokeWidth = 3;
        s.opacity = 0.5;
        const Item d = fixture(QStringLiteral("D"), Kind::ellipse(10, 10), 2300, 0);
        styleSource_ = s.id;
        styleTarget_ = d.id;
        insert({s, d});

        doc_.setSelection({s.id});
        doc_.copyStyle();
        doc_.setSelection({d.id});
        undoGroup_([&] { doc_.pasteStyle(); });
        const std::optional<Item> pasted = doc_.drawing.find(d.id);
        check_(QStringLiteral("paste style"),
               pasted && pasted->fill == RGBA::fromHex(QStringLiteral("#FF0000")) &&
                   pasted->stroke == RGBA::fromHex(QStringLiteral("#00FF00")) &&
                   pasted->strokeWidth == 3 && pasted->opacity == 0.5,
               {});
        check_(QStringLiteral("paste style keeps the shape"),
               pasted && Geometry::shared().worldBounds(*pasted).width() == 10, {});
    }

    // SVG inside a chat reply pastes as one group of an
    // editable text centred on its badge.
    void pasteChatReply() {
        QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::clipboard()
                                    : nullptr;
        std::optional<QString> noted;
        if (clipboard) {
            if (const QMimeData* data = clipboard->mimeData(); data && data->hasText())
                noted = data->text();
            clipboard->clear();
            clipboard->setText(chatReply());
        }
        const qsizetype n = doc_.drawing.items.size();
        undoGroup_([&] { w_.canvas->pasteItems(false); });

        QList<Item> children;
        const QList<Item> selected = doc_.selectedItems();
        if (!selected.isEmpty())
            if (const QList<Item>* group = selected.first().kind.asGroup()) children = *group;
        std::optional<Item> text, shape;
        for (const Item& child : children) {
            if (!text && child.kind.isText()) text = child;
            if (!shape && (child.kind.isRect() || child.kind.isEllipse() || child.kind.isPath()))
                shape = child;
        }
        const Rect textBounds = text ? Geometry::shared().worldBounds(*text) : Rect::null();
        const Rect shapeBounds = shape ? Geometry::shared().worldBounds(*shape) : Rect::null();
        check_(QStringLiteral("paste SVG from a chat reply"),
               doc_.drawing.items.size() == n + 1 && children.size() == 2 &&
                   std::abs(shapeBounds.width() - 144) < 0.5,
               QString::number(children.size()) + QStringLiteral(" items, ") +
                   sizeText(shapeBounds.width(), shapeBounds.height()));

        const TextSpec* textSpec = text ? text->kind.asText() : nullptr;
        const bool editable = textSpec && textSpec->string == QStringLiteral("Hi there") &&
                              textSpec->family == QStringLiteral("Bebas Neue");
        const bool inside = std::abs(textBounds.midX() - shapeBounds.midX()) < 3 &&
                            textBounds.minY() > shapeBounds.minY() &&
                            textBounds.maxY() < shapeBounds.maxY();
        check_(QStringLiteral("pasted SVG text stays editable"), editable && inside,
               (textSpec ? textSpec->string : QStringLiteral("-")) + QLatin1Char(' ') +
                   (textSpec ? textSpec->family : QStringLiteral("-")) + QStringLiteral(", text ") +
                   rectText(textBounds) + QStringLiteral(" in ") + rectText(shapeBounds));

        undoGroup_([&] { doc_.deleteSelection(); });
        if (clipboard) {
            clipboard->clear();
            if (noted) clipboard->setText(*noted);
        }
    }

    Document& doc_;
    const Check& check_;
    const UndoGroup& undoGroup_;
    QString outDir_;
    DocumentWindow w_;
    double windowWidth_ = 0;
    Uuid styleSource_, styleTarget_;
};

} // namespace

void SelfTest::interfaceChecks(Document& document, const selfcheck::Check& check,
                               const selfcheck::UndoGroup& undoGroup, const QString& outDir) {
    std::optional<DocumentWindow> window = findDocumentWindow(document);
    if (!window) {
        check(QStringLiteral("Layers list found"), false, {});
        return;
    }
    InterfaceRun(document, check, undoGroup, outDir, std::move(*window)).run();
}

} // namespace kestrova
