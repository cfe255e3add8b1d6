#include "platform/Feedback.h"

#include "platform/NotificationCenter.h"

#include <cstdio>

namespace kestrova {

namespace {

// Without a window system there is nobody to beep at; alerts go to stderr so
// that they are not lost.
class QuietFeedback final : public Feedback {
public:
    void beep() override {}
    void alert(const QString& title, const QString& message) override {
        std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), message.toUtf8().constData());
    }
};

QuietFeedback quiet;
Feedback* installed = nullptr;

} // namespace

Feedback& Feedback::shared() {
    return installed ? *installed : quiet;
}

void Feedback::install(Feedback* service) {
    installed = service;
}

int Feedback::ask(const QString& title, const QString& message, const QStringList& answers) {
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), message.toUtf8().constData());
    return int(answers.size()) - 1;
}

void Feedback::refuse(const QString& reason, const void* origin) {
    beep();
    refused(reason);
    NotificationCenter::shared().post(Notifications::statusMessage, origin, reason);
}

} // namespace kestrova
