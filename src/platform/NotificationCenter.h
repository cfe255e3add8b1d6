#pragma once
// Named notifications, delivered synchronously on the posting (main) thread.
// An observer listens to one name, optionally only for one sender object.

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

namespace kestrova {

namespace Notifications {
inline const QString drawingChanged = QStringLiteral("KestrovaDrawingChanged");
inline const QString selectionChanged = QStringLiteral("KestrovaSelectionChanged");
inline const QString fontsChanged = QStringLiteral("KestrovaFontsChanged");
inline const QString previewFontLoaded = QStringLiteral("KestrovaPreviewFontLoaded");
inline const QString renameLayer = QStringLiteral("KestrovaRenameLayer");
// A short text for the status line of the window showing the sender (value:
// the text).
inline const QString statusMessage = QStringLiteral("KestrovaStatusMessage");
} // namespace Notifications

struct Notification {
    QString name;
    // The sender, compared by identity when an observer filters by object.
    const void* object = nullptr;
    // A value that travels with the notification (e.g. a family name).
    QVariant value;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    static NotificationCenter& shared();

    // Observes `name` from `object` (any sender when null). Returns a token
    // for removeObserver.
    Token addObserver(const QString& name, const void* object, Handler handler);
    void removeObserver(Token token);

    // Calls every matching observer in the order they were added. Observers
    // added or removed by a handler take effect from the next post.
    void post(const QString& name, const void* object = nullptr, const QVariant& value = {});

    // Number of observers (for tests of life cycles).
    int observerCount() const { return int(observers_.size()); }

private:
    struct Observer {
        Token token;
        QString name;
        const void* object;
        Handler handler;
    };
    std::vector<Observer> observers_;
    Token next_ = 1;
};

// Removes its observation when destroyed, so that no handler outlives its
// owner.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(const QString& name, const void* object, NotificationCenter::Handler handler,
                  NotificationCenter& center = NotificationCenter::shared());
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken();

    void reset();

private:
    NotificationCenter* center_ = nullptr;
    NotificationCenter::Token token_ = 0;
};

} // namespace kestrova
