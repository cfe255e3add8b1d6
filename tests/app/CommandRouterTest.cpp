/*
 * Checks the order in which the shared CommandRouter asks responders about an action: the focused
 * widget and its ancestors, the window's controller and what follows it, then the application's
 * responders. Chain builds such a path and registers it with the router, and its responders write
 * to one common Log. Who answered is read from the validation's title, who performed from the log.
 */
#include "app/CommandRouter.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// Knows a fixed set of actions; records what it performed.
struct Log {
    // Entries read "name:action" in the order performed, for example "view:copy:".
    QStringList performed;
};

// Answers validate with nullopt for an action outside its list, which lets the search go on; a
// disabled responder still returns a value, which ends it. The log is held by reference and must
// outlive the responder.
class NamedResponder : public Responder {
public:
    NamedResponder(QString name, QStringList actions, Log& log, bool enabled = true)
        : name_(std::move(name)), actions_(std::move(actions)), log_(log), enabled_(enabled) {}
    std::optional<Validation> validate(const QString& action) override {
        if (!actions_.contains(action)) return std::nullopt;
        return Validation{enabled_, {}, name_};
    }
    // Checks neither the list nor the enabled flag, so a call the router should have held back
    // would show in the log.
    void perform(const QString& action, QObject*) override {
        log_.performed << name_ + ":" + action;
    }
    Responder* nextResponder() const override { return next; }
    Responder* next = nullptr;

private:
    QString name_;
    QStringList actions_;
    Log& log_;
    bool enabled_;
};

// A focusable view that answers commands itself, as the canvas does.
class ResponderEdit : public QLineEdit, public NamedResponder {
public:
    ResponderEdit(QWidget* parent, Log& log)
        : QLineEdit(parent), NamedResponder("view", {"copy:", "selectAll:"}, log) {}
};

// Shares "copy:" with the view inside it, so the tests can tell which is asked first. Neither sets
// next: the way from view to panel is the widget parentage.
class ResponderPanel : public QWidget, public NamedResponder {
public:
    ResponderPanel(QWidget* parent, Log& log)
        : QWidget(parent), NamedResponder("panel", {"copy:", "panelOnly:"}, log) {}
};

// The log comes first because the responders refer to it, and members are destroyed in reverse
// order. The window owns the panel, the view and the plain field as child widgets.
struct Chain {
    Log log;
    QWidget window;
    ResponderPanel* panel = new ResponderPanel(&window, log);
    ResponderEdit* view = new ResponderEdit(panel, log);
    QLineEdit* plain = new QLineEdit(&window);
    NamedResponder controller{"controller", {"copy:", "groupItems:", "save:"}, log};
    NamedResponder document{"document", {"save:", "undo:"}, log};
    NamedResponder delegate{"delegate", {"newDocument:", "undo:"}, log};
    NamedResponder documents{"documents", {"clearRecentDocuments:"}, log, false};

    Chain() {
        // Only the controller is linked by next; the delegate and the documents follow from their
        // order in the router's list.
        controller.next = &document;
        CommandRouter::shared().setWindowResponder(&window, &controller);
        CommandRouter::shared().setApplicationResponders({&delegate, &documents});
    }
    ~Chain() {
        // The router is shared between tests, so it is given up here, while the responders it
        // points to still exist.
        CommandRouter::shared().setWindowResponder(&window, nullptr);
        CommandRouter::shared().setApplicationResponders({});
    }
};

// Names the responder that answers, enabled or not, or "nobody" when validate finds none.
QString answerer(const QString& action, QWidget* focus) {
    auto v = CommandRouter::shared().validate(action, focus);
    return v ? v->title.value_or(QString()) : QStringLiteral("nobody");
}

} // namespace

TEST(CommandRouter, TheFirstResponderAlongTheChainAnswers) {
    Chain c;
    struct Case {
        const char* action;
        QWidget* focus;
        const char* expected;
    };
    // Several actions are known twice or more, so order alone decides: "copy:" to view, panel and
    // controller, "save:" to controller and document, "undo:" to document and delegate.
    const Case cases[] = {
        {"copy:", c.view, "view"},        // the focused view first
        {"panelOnly:", c.view, "panel"},  // then its ancestors
        {"copy:", c.plain, "controller"}, // a plain widget passes to the window controller
        {"groupItems:", c.view, "controller"},
        {"save:", c.view, "controller"}, // controller before its document
        {"undo:", c.view, "document"},   // document before the delegate
        {"newDocument:", c.view, "delegate"},
        {"clearRecentDocuments:", c.view, "documents"},
        {"flyAway:", c.view, "nobody"},
    };
    for (const Case& t : cases)
        EXPECT_EQ(answerer(t.action, t.focus), t.expected) << t.action;
}

TEST(CommandRouter, PerformRunsOnlyEnabledActionsAtTheirFirstResponder) {
    Chain c;
    EXPECT_TRUE(CommandRouter::shared().tryToPerform("copy:", nullptr, c.view));
    // The plain field is a child of the window, not of the panel, so the panel's "copy:" is not on
    // its path.
    EXPECT_TRUE(CommandRouter::shared().tryToPerform("copy:", nullptr, c.plain));
    EXPECT_TRUE(CommandRouter::shared().tryToPerform("undo:", nullptr, c.plain));
    // Disabled at its first responder: nobody further down runs it.
    EXPECT_FALSE(CommandRouter::shared().tryToPerform("clearRecentDocuments:", nullptr, c.view));
    EXPECT_FALSE(CommandRouter::shared().tryToPerform("flyAway:", nullptr, c.view));
    // Exactly three entries: the two refused calls left no trace.
    EXPECT_EQ(c.log.performed, (QStringList{"view:copy:", "controller:copy:", "document:undo:"}));
}

TEST(CommandRouter, AWindowWithoutControllerStillReachesTheApplication) {
    Chain c;
    QWidget other;
    QLineEdit* field = new QLineEdit(&other);
    EXPECT_EQ(answerer("newDocument:", field), "delegate");
    // Just the other window's view, panel and controller know "copy:", and this field's path does
    // not touch them.
    EXPECT_EQ(answerer("copy:", field), "nobody");
    // A destroyed window's controller is never asked again.
    {
        QWidget gone;
        NamedResponder stale{"stale", {"copy:"}, c.log};
        CommandRouter::shared().setWindowResponder(&gone, &stale);
        EXPECT_EQ(answerer("copy:", &gone), "stale");
        // The responder is destroyed at the end of this block, so it is withdrawn while it still
        // exists.
        CommandRouter::shared().setWindowResponder(&gone, nullptr);
    }
    EXPECT_EQ(answerer("copy:", field), "nobody");
}
