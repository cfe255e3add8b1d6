#pragma once
// The dialogs of "Check for Updates…" and the one question about background
// checks, as message boxes.

#include "app/UpdateController.h"

namespace kestrova {

class UpdateDialogs final : public UpdatePresenter {
public:
    void showUpToDate(const QString& currentVersion) override;
    bool offerUpdate(const UpdateItem& item, const QString& currentVersion) override;
    void showError(const QString& description) override;
    bool askAutomaticChecks() override;
};

} // namespace kestrova
