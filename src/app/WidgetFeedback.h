#pragma once
// The beep and alerts of the interactive program: the window system's beep
// and a modal message box (a warning, or an information sheet on the active
// window), and questions as a modal message box with one button per answer.

#include "platform/Feedback.h"

namespace kestrova {

class WidgetFeedback final : public Feedback {
public:
    void beep() override;
    void alert(const QString& title, const QString& message) override;
    void inform(const QString& title, const QString& message) override;
    int ask(const QString& title, const QString& message, const QStringList& answers) override;
};

} // namespace kestrova
