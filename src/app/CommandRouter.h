#pragma once
// Commands travel as action identifiers ("groupItems:", "exportSVG:") along
// a chain of responders: the focused widget and its ancestors, then the
// window's controller and whatever it names next (its document), then the
// application's responders (the application delegate, the document
// controller). The first responder that knows an identifier validates and
// performs it; menus, shortcuts, buttons and scripted checks all send
// identifiers this way instead of calling across views.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>

class QObject;

namespace kestrova {

struct Validation {
    bool enabled = true;
    std::optional<bool> checked;  // none: the item shows no mark
    std::optional<QString> title; // none: the item keeps its title
};

class Responder {
public:
    virtual ~Responder() = default;
    // None when the identifier is not this responder's: the router asks the
    // next one.
    virtual std::optional<Validation> validate(const QString& action) = 0;
    // As validate(), given the menu item being validated, for answers that
    // depend on the item (a check mark on one of several items sharing an
    // identifier).
    virtual std::optional<Validation> validateItem(const QString& action, QObject* item) {
        (void)item;
        return validate(action);
    }
    // Called only after validate() answered enabled for the identifier.
    virtual void perform(const QString& action, QObject* sender) = 0;
    // Asked after this responder (a window controller names its document).
    virtual Responder* nextResponder() const { return nullptr; }
};

class CommandRouter {
public:
    static CommandRouter& shared();

    // The controller of a top-level window; removed again with null.
    void setWindowResponder(QWidget* window, Responder* responder);
    Responder* windowResponder(QWidget* window) const;
    // Asked after every window's chain, in this order.
    void setApplicationResponders(QList<Responder*> responders) {
        application_ = std::move(responders);
    }
    // Drops `responder` from the application's responders (when it goes).
    void removeApplicationResponder(Responder* responder) { application_.removeAll(responder); }

    // The chain from `focus` (default: the application's focus widget, else
    // the active window): the widget and its ancestors that are responders,
    // the window's controller and its next responders, then the
    // application's responders. Each responder appears once.
    QList<Responder*> chain(QWidget* focus = nullptr) const;

    // The first answer along the chain; none when nobody knows the action.
    // With `item`, responders answer through validateItem().
    std::optional<Validation> validate(const QString& action, QWidget* focus = nullptr,
                                       QObject* item = nullptr) const;
    // Performs the action at its first responder if that responder enables
    // it. False when nobody knows the action or it is disabled.
    bool tryToPerform(const QString& action, QObject* sender = nullptr, QWidget* focus = nullptr);

private:
    std::map<QWidget*, QPointer<QWidget>> windows_;
    std::map<QWidget*, Responder*> responders_;
    QList<Responder*> application_;
};

} // namespace kestrova
