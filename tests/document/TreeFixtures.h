#pragma once
// Helpers for tests of the structural commands: items named by letters, a
// compact text form of a tree, tree invariants and a notification recorder.

#include "document/Document.h"

#include "platform/NotificationCenter.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace kestrova::testing {

inline Item leaf(const QString& name, AffineTransform t = {}) {
    Item item;
    item.name = name;
    item.kind = Kind::rect(10, 10);
    item.transform = t;
    item.fill = RGBA{0, 0, 0, 1};
    return item;
}

inline Item group(const QString& name, QList<Item> children, AffineTransform t = {}) {
    Item item;
    item.name = name;
    item.kind = Kind::group(std::move(children));
    item.transform = t;
    return item;
}

// "A G[a b] C": names back to front, a group's children in brackets.
inline QString shape(const QList<Item>& items) {
    QStringList parts;
    for (const Item& item : items) {
        if (const QList<Item>* kids = item.kind.asGroup())
            parts.append(item.name + "[" + shape(*kids) + "]");
        else
            parts.append(item.name);
    }
    return parts.join(' ');
}

// The item and all its descendants in walk order.
inline QList<Item> subtree(const Item& item) {
    Drawing d;
    d.items = {item};
    return d.allItems();
}

// Every id once, and no group without children.
inline ::testing::AssertionResult isSound(const Drawing& drawing) {
    QSet<Uuid> seen;
    for (const Item& item : drawing.allItems()) {
        if (seen.contains(item.id))
            return ::testing::AssertionFailure() << "repeated id of " << item.name.toStdString();
        seen.insert(item.id);
        if (const QList<Item>* kids = item.kind.asGroup(); kids && kids->isEmpty())
            return ::testing::AssertionFailure() << "empty group " << item.name.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Records the document's notifications in order: "D" drawingChanged, "S"
// selectionChanged.
struct Recorder {
    QStringList posts;
    ObserverToken drawing, selection;
    explicit Recorder(const Document& doc)
        : drawing(Notifications::drawingChanged, &doc,
                  [this](const Notification&) { posts.append("D"); }),
          selection(Notifications::selectionChanged, &doc,
                    [this](const Notification&) { posts.append("S"); }) {}
    QString take() {
        QString s = posts.join("");
        posts.clear();
        return s;
    }
};

// A document holding a given tree with an empty history; items and
// selections are addressed by name.
struct TreeDoc {
    Document doc;

    explicit TreeDoc(QList<Item> items = {}) {
        doc.drawing.items = std::move(items);
        doc.undoManager()->removeAllActions();
    }
    Uuid id(const QString& name) const {
        for (const Item& item : doc.drawing.allItems())
            if (item.name == name) return item.id;
        ADD_FAILURE() << "no item " << name.toStdString();
        return {};
    }
    Item item(const QString& name) const { return *doc.drawing.find(id(name)); }
    void select(const QStringList& names) {
        QList<Uuid> ids;
        for (const QString& n : names)
            ids.append(id(n));
        doc.setSelection(ids);
    }
    // Names of the selected ids (ids that name nothing as "?"). Text forms
    // are std::string for readable failure messages.
    std::string selected() const {
        QStringList names;
        for (const Uuid& u : doc.selection()) {
            std::optional<Item> found = doc.drawing.find(u);
            names.append(found ? found->name : QStringLiteral("?"));
        }
        return names.join(' ').toStdString();
    }
    std::string tree() const { return shape(doc.drawing.items).toStdString(); }
    // Ends the current event: what was registered becomes one undo step.
    void endEvent() { doc.undoManager()->closeGroup(); }
    int steps() const { return doc.undoManager()->undoCount(); }
    QString undoName() const { return doc.undoManager()->undoActionName(); }
    bool undo() {
        endEvent();
        return doc.undoManager()->undo();
    }
    bool redo() { return doc.undoManager()->redo(); }
};

inline QList<Item> letters(const QString& names) {
    QList<Item> items;
    for (const QString& n : names.split(' ', Qt::SkipEmptyParts))
        items.append(leaf(n));
    return items;
}

} // namespace kestrova::testing
