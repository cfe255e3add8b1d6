#pragma once
// A small document for the document controller's tests: its content is a
// line of text, its window a counter.

#include "platform/DocumentController.h"
#include "support/ControllerFixture.h"

#include <stdexcept>

namespace kestrova::testing {

// A document whose content is a line of text. Bytes starting with "bad"
// do not read; content holding "unwritable" does not write.
class TextDocument : public DocumentBase {
public:
    QByteArray text = "new";
    int windowsShown = 0;
    // The edited state each time the window was told the state changed.
    QList<bool> toldEdited;

    QByteArray data(const QString&) const override {
        if (text.contains("unwritable")) throw std::runtime_error("A number is not finite.");
        return text;
    }
    void read(const QByteArray& bytes, const QString&) override {
        if (bytes.startsWith("bad")) throw std::runtime_error("The data is damaged.");
        text = bytes;
    }
    bool autosavesInPlace() const override { return true; }
    void makeWindowControllers() override {
        struct Window : WindowControllerBase {
            TextDocument* doc;
            explicit Window(TextDocument* d) : doc(d) {}
            void showWindow() override { ++doc->windowsShown; }
            void documentStateChanged() override { doc->toldEdited.append(doc->isEdited()); }
        };
        addWindowController(std::make_unique<Window>(this));
    }

    // An undoable edit, one step.
    void edit(const QByteArray& to) {
        const QByteArray old = text;
        text = to;
        undoManager()->registerUndo([this, old] { edit(old); });
        undoManager()->closeGroup();
    }
};

inline TextDocument& text(DocumentBase* doc) {
    return *static_cast<TextDocument*>(doc);
}

using Fixture = ControllerFixture<TextDocument>;

} // namespace kestrova::testing
