#pragma once
// Pointer input for canvas tests: presses, drags and releases sent to the
// canvas as input structs at view points (equal to world points in a
// UnitViewTest), and a count of the document's notifications.

#include "CanvasSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"

namespace kestrova::test {

class PointerTest : public UnitViewTest {
protected:
    void SetUp() override {
        UnitViewTest::SetUp();
        drawings = ObserverToken(Notifications::drawingChanged, doc.get(),
                                 [this](const Notification&) { ++drawingChanges; });
    }

    // Sets up the drawing as one closed undo step and forgets the counts.
    void prepare(QList<Item> items, const std::function<void(Drawing&)>& settings = {}) {
        add(std::move(items));
        if (settings) doc->change("Settings", settings);
        settle();
    }
    // Ends the current user event: the open undo group closes, counts reset.
    void settle() {
        doc->undoManager()->closeGroup();
        drawingChanges = 0;
    }

    void press(double x, double y, Modifiers m = {}, int count = 1) {
        canvas->pointerEvent(PointerEvent::press({x, y}, count, m));
        last = {x, y};
    }
    void dragTo(double x, double y, Modifiers m = {}) {
        canvas->pointerEvent(PointerEvent::drag({x, y}, QPointF(x, y) - last, m));
        last = {x, y};
    }
    void release(Modifiers m = {}) {
        canvas->pointerEvent(PointerEvent::release(last, 1, m));
        doc->undoManager()->closeGroup();
    }
    void click(double x, double y, Modifiers m = {}) {
        press(x, y, m);
        release(m);
    }

    int undoCount() const { return doc->undoManager()->undoCount(); }
    QString undoName() const { return doc->undoManager()->undoActionName(); }
    Point origin(const Uuid& id) const {
        const std::optional<Item> item = doc->drawing.find(id);
        return item ? Point{item->transform.tx, item->transform.ty} : Point{NAN, NAN};
    }

    static constexpr Modifiers shiftKey{true, false, false, false};
    static constexpr Modifiers optionKey{false, true, false, false};
    static constexpr Modifiers commandKey{false, false, true, false};

    ObserverToken drawings;
    int drawingChanges = 0;
    QPointF last;
};

} // namespace kestrova::test
