/*
 * Finds who answers an action identifier by building a fresh responder chain for each request and
 * asking along it. validate returns the first answer, and tryToPerform acts on it. Responders are
 * held as plain pointers, so they must be deregistered before they are destroyed.
 */
#include "app/CommandRouter.h"

#include <QApplication>

namespace kestrova {

CommandRouter& CommandRouter::shared() {
    static CommandRouter router;
    return router;
}

void CommandRouter::setWindowResponder(QWidget* window, Responder* responder) {
    if (responder) {
        windows_[window] = window;
        responders_[window] = responder;
    } else {
        windows_.erase(window);
        responders_.erase(window);
    }
}

Responder* CommandRouter::windowResponder(QWidget* window) const {
    const auto it = responders_.find(window);
    // The QPointer turns null when the window is destroyed, so a leftover entry yields no
    // controller. at() finds its key because both maps are changed together.
    if (it == responders_.end() || !windows_.at(window)) return nullptr;
    return it->second;
}

QList<Responder*> CommandRouter::chain(QWidget* focus) const {
    if (!focus) focus = QApplication::focusWidget();
    if (!focus) focus = QApplication::activeWindow();
    QList<Responder*> out;
    auto add = [&out](Responder* r) {
        if (r && !out.contains(r)) out.append(r);
    };
    for (QWidget* w = focus; w; w = w->parentWidget())
        add(dynamic_cast<Responder*>(w));
    if (focus)
        for (Responder* r = windowResponder(focus->window()); r && !out.contains(r);
             r = r->nextResponder())
            add(r);
    for (Responder* r : application_)
        add(r);
    return out;
}

std::optional<Validation> CommandRouter::validate(const QString& action, QWidget* focus,
                                                  QObject* item) const {
    for (Responder* r : chain(focus))
        if (auto v = item ? r->validateItem(action, item) : r->validate(action)) return v;
    return std::nullopt;
}

bool CommandRouter::tryToPerform(const QString& action, QObject* sender, QWidget* focus) {
    for (Responder* r : chain(focus)) {
        const auto v = r->validate(action);
        if (!v) continue;
        // A disabled answer ends the search; responders further along are not asked.
        if (!v->enabled) return false;
        r->perform(action, sender);
        return true;
    }
    return false;
}

} // namespace kestrova
