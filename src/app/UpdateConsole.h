#pragma once
// The update events as console lines, the feed address from the environment,
// and the scripted update test ("KESTROVA_SCENE=update").

#include "app/UpdateController.h"

#include <QProcessEnvironment>

#include <functional>

namespace kestrova {

class UpdateConsole final : public UpdaterDelegate {
public:
    using Writer = std::function<void(const QByteArray& line)>;
    // `write` receives each line with its line feed; default: standard output.
    explicit UpdateConsole(QProcessEnvironment env, Writer write = {});

    std::optional<QString> feedAddress() override;
    void didFindValidUpdate(const UpdateItem& item) override;
    void didNotFindUpdate() override;
    void didAbortWithError(const QString& description) override;
    void willInstallUpdate(const UpdateItem& item) override;

    void print(const QString& line) const;

private:
    QProcessEnvironment env_;
    Writer write_;
};

namespace UpdateLaunch {
// The updater starts at launch unless a snapshot is being taken of anything
// but the update test.
bool startsUpdater(const QProcessEnvironment& env);
bool isUpdateTest(const QProcessEnvironment& env);
// Switches automatic downloading on (in memory), prints the running line,
// asks for a background check and quits the application `quitAfterMs` later.
// Nothing is ever installed: installing needs the user's agreement.
void runUpdateTest(UpdateController& updates, const UpdateConsole& console,
                   const QProcessEnvironment& env, const QString& version, int quitAfterMs = 20000);
} // namespace UpdateLaunch

} // namespace kestrova
