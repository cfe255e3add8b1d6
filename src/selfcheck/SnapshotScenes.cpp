/*
 * Builds the demo drawing and brings a document window into the state that a scene name asks for.
 * stageScene() makes the immediate edits, selection and view changes, then queues later steps with
 * after() for whatever has to wait until the event loop has run, such as pressing buttons. Those
 * steps carry ids and a WeakWindow instead of items and pointers, and look the window, its buttons
 * and the items up afresh when they run. Items are read as copies, so edits go back into the
 * document by id through Document::change(). The delays of nested steps add up and have to stay
 * below captureDelayMs.
 */
#include "selfcheck/SnapshotScenes.h"
#include "selfcheck/FixtureText.h"

#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "model/SVGPath.h"
#include "selfcheck/SnapshotMode.h"
#include "selfcheck/StandInFonts.h"
#include "ui/Buttons.h"
#include "ui/Swatch.h"
#include "ui/ViewUtilities.h"

#include <QAbstractButton>
#include <QSettings>

namespace kestrova::snapshot {

namespace {

const QString constrainProportionsKey = QStringLiteral("constrainProportions");

// The parsed colour is dereferenced without a test, so the text must be a valid hex colour; the
// callers here pass literals.
RGBA hex(const char* text) {
    return *RGBA::fromHex(QString::fromLatin1(text));
}

Item textItem(const QString& string, const QString& family, double size, RGBA fill, double x,
              double y) {
    const TextSpec textSpec = selfcheck::fixtureText(string, family, size);
    Item item;
    item.name = string;
    item.kind = Kind::text(textSpec);
    item.fill = fill;
    item.strokeWidth = 1;
    item.transform = AffineTransform::translation(x, y);
    return item;
}

bool isOneOf(const QString& scene, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (scene == QLatin1String(name)) return true;
    return false;
}

// A press of the left button at (0, 0), handed to the methods that want an
// event; the canvas methods get their drawing points separately.
PointerEvent syntheticClick() {
    return PointerEvent::press(QPointF(0, 0), 1);
}

// The first button of the walk under the window's content whose title
// satisfies `matches`; null when none does.
QWidget* findButton(const WindowController& controller,
                    const std::function<bool(const QString&)>& matches) {
    // The walk includes hidden buttons and goes depth first, so with two matching titles the
    // earlier one in the widget tree wins. A window without content gives an empty walk and thus
    // null.
    for (QWidget* button : buttonWalk(contentView(controller)))
        if (matches(buttonTitle(button))) return button;
    return nullptr;
}

QWidget* buttonTitled(const WindowController& controller, const QString& title) {
    return findButton(controller, [&](const QString& t) { return t == title; });
}

// Runs a text button's action; anything else is left alone.
void runTextButton(QWidget* button) {
    // Accepts null, as qobject_cast then yields null too, so a button that was not found simply
    // leaves the scene without that step. The action is called directly, with no mouse event.
    if (auto* text = qobject_cast<TextButton*>(button); text && text->onClick) text->onClick();
}

// The first selected item found in the drawing (at any depth).
std::optional<Item> firstSelected(const Document& doc) {
    // Selected ids that the drawing no longer holds are passed over. The result is a copy:
    // changing it does not change the drawing.
    for (const Uuid& id : doc.selection())
        if (std::optional<Item> item = doc.drawing.find(id)) return item;
    return std::nullopt;
}

// The first child of a group whose name satisfies `matches`.
std::optional<Item> childNamed(const Item& group,
                               const std::function<bool(const QString&)>& matches) {
    // Looks at direct children only, and an item that is not a group has none to offer.
    if (const QList<Item>* children = group.kind.asGroup())
        for (const Item& child : *children)
            if (matches(child.name)) return child;
    return std::nullopt;
}

// Runs `restyle` on the item, or on every leaf inside it when it is a group.
void restyleLeaves(Item& item, const std::function<void(Item&)>& restyle) {
    // The children can only be read through the kind, so they are copied, restyled one by one and
    // put back as a new group. The old list must not be used after that assignment. The group's
    // own fill and stroke stay untouched, and an empty group stays empty.
    const QList<Item>* children = item.kind.asGroup();
    if (!children) return restyle(item);
    QList<Item> restyled = *children;
    for (Item& child : restyled)
        restyleLeaves(child, restyle);
    item.kind = Kind::group(std::move(restyled));
}

void boardsStep(Document& doc, const Board& second) {
    doc.change(QStringLiteral("Boards"), [&](Drawing& d) {
        if (!d.boards.isEmpty()) {
            Board& first = d.boards.first();
            first.name = QStringLiteral("Cricut mat");
            // 864 points are 12 inches at 72 points to the inch. Only the size changes; the board
            // keeps its position.
            first.rect.size = Size(864, 864);
        }
        d.boards.append(second);
    });
}

// Clicks on the canvas with the pen at drawing points.
void penClick(CanvasView& canvas, Point world) {
    // The canvas takes mouse events in view coordinates, so the drawing point is mapped with the
    // transform in force at this click. Press and release share one position, so no drag lies
    // between them.
    const Point view = canvas.worldToView().map(world);
    canvas.mouseDown(PointerEvent::press(QPointF(view.x, view.y), 1));
    canvas.mouseUp(PointerEvent::release(QPointF(view.x, view.y), 1));
}

// Called from the step that presses Preview 500 ms after staging. Trace is therefore pressed at
// 1000 ms, and the edits of "trace-layers" and "trace-check" follow at 1700 ms; "trace-after"
// stops at the traced result.
void traceFollowUps(const QString& scene, const WeakWindow& weak) {
    after(500, [scene, weak] {
        WindowController* controller = weak.controller();
        if (!controller) return;
        runTextButton(buttonTitled(*controller, QStringLiteral("Trace")));
        if (scene == QLatin1String("trace-layers")) {
            after(700, [weak] {
                Document* doc = weak.document();
                if (!doc) return;
                const std::optional<Item> first = firstSelected(*doc);
                if (!first) return;
                // Layers of a trace carry names such as "Shape 1" and "Hole 1", so the prefix
                // picks the first hole. A trace without one leaves the scene as it is.
                const std::optional<Item> hole = childNamed(*first, [](const QString& name) {
                    return name.startsWith(QLatin1String("Hole"));
                });
                if (!hole) return;
                doc->change(QStringLiteral("Colour"), [&](Drawing& d) {
                    d.update(hole->id, [](Item& item) { item.fill = hex("#3BB4F2"); });
                });
                doc->setSelection({hole->id});
            });
        } else if (scene == QLatin1String("trace-check")) {
            after(700, [weak] {
                Document* doc = weak.document();
                WindowController* controller = weak.controller();
                if (!doc || !controller) return;
                const std::optional<Item> traced = firstSelected(*doc);
                if (!traced || doc->drawing.items.isEmpty()) return;
                // Trace scenes insert no demo items, so in a document that started empty the first
                // item is taken to be the placed picture.
                const Uuid picture = doc->drawing.items.first().id;
                doc->change(QStringLiteral("Check"), [&](Drawing& d) {
                    // A trace of several shapes is a group: its shapes are
                    // what shows, so they take the outline.
                    d.update(traced->id, [](Item& item) {
                        restyleLeaves(item, [](Item& leaf) {
                            leaf.fill.reset();
                            leaf.stroke = hex("#FF2D2D");
                            leaf.strokeWidth = 0.3;
                        });
                    });
                    // Tracing hides the picture. It is shown again at full opacity so that the
                    // thin red outline can be compared with it.
                    d.update(picture, [](Item& item) {
                        item.hidden = false;
                        item.opacity = 1;
                    });
                });
                doc->setSelection({});
                CanvasView* canvas = controller->canvas();
                if (!canvas) return;
                // setZoom() takes its second argument in view coordinates. Both arguments are
                // worked out at the old zoom, before the call changes the transform.
                canvas->setZoom(canvas->zoom() * 4, canvas->worldToView().map(Point(135, 160)));
            });
        }
    });
}

void outlineFollowUps(const QString& scene, const WeakWindow& weak) {
    // Outlining happens 2500 ms after staging and the inner step 500 ms later, at 3000 ms. Each
    // step asks the WeakWindow again, as the window may close in between.
    after(2500, [scene, weak] {
        Document* doc = weak.document();
        WindowController* controller = weak.controller();
        if (!doc || !controller) return;
        doc->outline();
        CanvasView* canvas = controller->canvas();
        if (canvas) canvas->setZoom(canvas->zoom() * 1.3, Point(300, 300));
        after(500, [scene, weak] {
            Document* doc = weak.document();
            WindowController* controller = weak.controller();
            if (!doc || !controller) return;
            // Ends any mode still open on the canvas for every outline scene; from here on only
            // "outline-letters" has more to do.
            if (CanvasView* canvas = controller->canvas()) canvas->leaveModes();
            if (scene != QLatin1String("outline-letters")) return;
            const std::optional<Item> first = firstSelected(*doc);
            if (!first) return;
            // Outlined text is searched as a group with one child per letter, named after it. The
            // staged word "Wrelk" has a single "e", so the match is unambiguous.
            const std::optional<Item> letter =
                childNamed(*first, [](const QString& name) { return name == QLatin1String("e"); });
            if (!letter) return;
            doc->change(QStringLiteral("Colour"), [&](Drawing& d) {
                d.update(letter->id, [](Item& item) {
                    item.fill = hex("#E8505B");
                    item.transform = item.transform.translatedBy(0, -20);
                });
            });
            doc->setSelection({letter->id});
        });
    });
}

void dieLineStep(const DemoItems& demo, const WeakWindow& weak) {
    const QList<Uuid> texts = {demo.hello.id, demo.brand.id};
    const QList<Uuid> shapes = {demo.rect.id, demo.circle.id, demo.star.id};
    after(3000, [weak, texts, shapes] {
        Document* doc = weak.document();
        if (!doc) return;
        // Millimetres converted to points: 3 mm × 72 / 25.4 is about 8.50 points, and 2 mm about
        // 5.67.
        const double distance = 3 * 72 / 25.4;
        const double smooth = 2 * 72 / 25.4;
        // dieLineSelection() is given no items and works on the current selection, so each set has
        // to be selected right before its call. The texts and the shapes get their die lines in
        // two separate calls.
        doc->setSelection(texts);
        doc->dieLineSelection(distance, smooth, false);
        doc->setSelection(shapes);
        doc->dieLineSelection(distance, smooth, false);
    });
}

} // namespace

DemoItems demoItems(const QString& scene) {
    DemoItems demo;
    demo.hello = textItem(QStringLiteral("Hello there"), QStringLiteral("Pacifico"), 96,
                          RGBA{0.1, 0.1, 0.1, 1}, 90, 120);
    demo.brand = textItem(QStringLiteral("KESTROVA"), QStringLiteral("Bebas Neue"), 120,
                          hex("#E8505B"), 110, 330);

    demo.rect.name = QStringLiteral("Rectangle");
    demo.rect.kind = Kind::rect(300, 180, 24);
    demo.rect.fill = hex("#FFD25A");
    demo.rect.strokeWidth = 1;
    demo.rect.transform = AffineTransform::translation(520, 520);

    demo.circle.name = QStringLiteral("Ellipse");
    demo.circle.kind = Kind::ellipse(200, 200);
    demo.circle.fill = hex("#3BB4F2");
    demo.circle.strokeWidth = 1;
    demo.circle.transform = AffineTransform::translation(700, 440);

    demo.star.name = QStringLiteral("Path");
    demo.star.kind = Kind::path(SVGPath::parse(
        QStringLiteral("M100 10 L123 75 L190 75 L135 115 L157 180 L100 140 L43 180 L65 115 L10 "
                       "75 L77 75 Z")));
    demo.star.stroke = RGBA{0, 0, 0, 1};
    demo.star.strokeWidth = 2;
    demo.star.transform = AffineTransform::translation(140, 560);
    if (isOneOf(scene, {"boards", "board", "picker"})) {
        demo.star.fill = hex("#7A5CFA");
        demo.star.stroke.reset();
        demo.star.cornerRadius = 8;
    }
    return demo;
}

Board secondBoard() {
    Board board;
    board.name = QStringLiteral("Card for Joy");
    // With a first board that starts at x = 0 and is 864 wide, as boardsStep() makes it, x = 936
    // leaves a gap of 72 points between the two.
    board.rect = Rect(936, 0, 324, 468);
    board.color = hex("#FFF4E8");
    return board;
}

QList<QWidget*> buttonWalk(const QWidget* root) {
    QList<QWidget*> buttons;
    if (!root) return buttons;
    // The project's text and icon buttons are tested beside QAbstractButton, since a cast to Qt's
    // class alone is not relied on to find them.
    for (QWidget* widget : descendants<QWidget>(root))
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<TextButton*>(widget) ||
            qobject_cast<IconButton*>(widget))
            buttons.append(widget);
    return buttons;
}

// A button that is neither a TextButton nor a QAbstractButton has an empty title, and so does
// null; a search by title must therefore not match the empty string.
QString buttonTitle(const QWidget* button) {
    if (const auto* text = qobject_cast<const TextButton*>(button)) return text->title();
    if (const auto* qt = qobject_cast<const QAbstractButton*>(button)) return qt->text();
    return {};
}

std::function<void()> stageScene(const QString& scene, WindowController& controller) {
    Document& doc = controller.document();
    CanvasView* canvas = controller.canvas();
    const WeakWindow weak(controller);
    std::function<void()> restore;

    const DemoItems demo = demoItems(scene);
    // Matched by prefix, so a name such as "trace-x" still stages the plain trace scene, while the
    // other scene names have to match exactly.
    const bool traceScene = scene.startsWith(QLatin1String("trace"));
    const bool outlineScene = scene.startsWith(QLatin1String("outline"));
    if (!traceScene && !outlineScene && scene != QLatin1String("new"))
        doc.insert({demo.star, demo.rect, demo.circle, demo.hello, demo.brand},
                   QStringLiteral("Demo"), true);
    // Kept in one variable because the "board" scene later selects the board by the id of this
    // very object.
    const Board second = secondBoard();
    if (isOneOf(scene, {"boards", "board", "picker"})) boardsStep(doc, second);
    doc.setSelection({scene == QLatin1String("points") ? demo.star.id : demo.hello.id});
    if (canvas) canvas->fitSheet();
    // Without a canvas the demo items, boards and selection stay staged, but no scene step runs
    // and no user setting has been touched, so the returned function is empty.
    if (!canvas) return restore;

    if (scene == QLatin1String("points")) {
        // Return on a selected path enters point editing, as a person would.
        canvas->canvasKeyDown(KeyEvent::press(Qt::Key_Return));
        // The node is chosen after the key press, once point editing has begun. The field is
        // written directly, hence the explicit update().
        canvas->selectedNodes = {NodeRef{0, 2}};
        canvas->update();
    } else if (scene == QLatin1String("boards")) {
        doc.setSelection({demo.rect.id});
        canvas->fitAll();
    } else if (scene == QLatin1String("new")) {
        doc.setSelection({});
        canvas->fitAll();
    } else if (scene == QLatin1String("board")) {
        doc.setSelectedBoard(second.id);
        canvas->fitAll();
    } else if (scene == QLatin1String("fonts")) {
        doc.setSelection({demo.hello.id});
        canvas->fitAll();
        const QString family = standin::displayFamily;
        doc.change(QStringLiteral("Font"), [&](Drawing& d) {
            d.update(demo.hello.id, [&](Item& item) {
                const TextSpec* textSpec = item.kind.asText();
                if (!textSpec) return;
                // The text can only be read through the kind, so a changed copy replaces it whole;
                // the string and size carry over.
                TextSpec changed = *textSpec;
                changed.family = family;
                changed.variant = QStringLiteral("400");
                item.kind = Kind::text(changed);
            });
        });
        // Waits a second after the font change, then presses the first button whose title begins
        // with the family name, ignoring blanks around the title.
        after(1000, [weak, family] {
            const WindowController* controller = weak.controller();
            if (!controller) return;
            runTextButton(findButton(*controller, [&](const QString& title) {
                return title.trimmed().startsWith(family);
            }));
        });
    } else if (scene == QLatin1String("ratio")) {
        QSettings settings;
        // Read before the overwrite. An invalid value means that the key was absent, and the
        // restore step then removes it again instead of storing a value the user never chose.
        const QVariant before = settings.value(constrainProportionsKey);
        settings.setValue(constrainProportionsKey, true);
        // A developer run leaves the user's own choice as it found it.
        restore = [before] {
            QSettings settings;
            if (before.isValid())
                settings.setValue(constrainProportionsKey, before);
            else
                settings.remove(constrainProportionsKey);
        };
        doc.setSelection({demo.rect.id});
        canvas->fitAll();
    } else if (scene == QLatin1String("picker")) {
        doc.setSelection({demo.rect.id});
        canvas->fitAll();
        after(1000, [weak] {
            const WindowController* controller = weak.controller();
            if (!controller) return;
            if (Swatch* swatch = firstDescendant<Swatch>(contentView(*controller)))
                swatch->pointerEvent(syntheticClick());
        });
    } else if (traceScene) {
        // The insert leaves the picture selected, which fitSelection() on the next line depends
        // on.
        doc.insert({pictureItem(tracePicture())}, QStringLiteral("Place Image"), true);
        canvas->fitSelection();
        after(500, [scene, weak] {
            const WindowController* controller = weak.controller();
            if (!controller) return;
            QWidget* preview = buttonTitled(*controller, QStringLiteral("Preview"));
            // Preview may be one of Qt's buttons or a TextButton, and both kinds are clicked here.
            // When no such button exists nothing is pressed, yet the follow-up steps are still
            // queued.
            if (auto* box = qobject_cast<QAbstractButton*>(preview))
                box->click();
            else if (auto* text = qobject_cast<TextButton*>(preview))
                text->click();
            if (isOneOf(scene, {"trace-after", "trace-check", "trace-layers"}))
                traceFollowUps(scene, weak);
        });
    } else if (scene == QLatin1String("pen")) {
        doc.setSelection({});
        canvas->setTool(Tool::pen);
        for (const Point p : {Point(520, 120), Point(760, 140), Point(700, 330)})
            penClick(*canvas, p);
        // The rubber band ends 5 points from the first node.
        canvas->mouseWorld = Point(523, 124);
        canvas->update();
    } else if (outlineScene) {
        // The defaults come first, since the calls that start and fill the text pass neither a
        // family nor a size.
        doc.textDefaults.family = QStringLiteral("Lexend");
        doc.textDefaults.size = 120;
        canvas->textToolMouseDown(Point(100, 200), syntheticClick());
        canvas->insertText(QStringLiteral("Wrelk"));
        // "outline-after" closes the text editing before the outline step; the other outline
        // scenes leave it open until the step at 3000 ms.
        if (scene == QLatin1String("outline-after")) canvas->leaveModes();
        outlineFollowUps(scene, weak);
    } else if (scene == QLatin1String("dieline") || scene == QLatin1String("narrow")) {
        // Both names stage the same die lines; they differ in the content width set beforehand,
        // 900 points for "narrow" against 1280.
        dieLineStep(demo, weak);
    } else if (scene == QLatin1String("text")) {
        doc.textDefaults.family = QStringLiteral("Playfair Display");
        doc.textDefaults.size = 64;
        canvas->textToolMouseDown(Point(120, 720), syntheticClick());
        canvas->insertText(QStringLiteral("Made for Cricut"));
        // "Made for " has 9 characters, so the anchor lies just before the last word.
        canvas->anchor = 9;
        // The text just typed is taken to be the last item of the drawing; an empty drawing keeps
        // the selection it has.
        if (!doc.drawing.items.isEmpty()) doc.setSelection({doc.drawing.items.last().id});
        canvas->update();
    }
    return restore;
}

} // namespace kestrova::snapshot
