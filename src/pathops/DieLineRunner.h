#pragma once
// Runs the die line for the live preview without holding up the window.
//
// The items' ink is gathered on the main thread, where the geometry cache
// lives: item by item, remembered per item in the runner's die-line cache,
// so that moving items or changing the settings gathers nothing again (see
// PathOps::dieLineInk). The ink is
// united (remembered for the last ink, so a change of the settings unites
// nothing again) and outlined on one background thread, whatever its size:
// already a single text takes a few milliseconds and a few hundred shapes
// tens of them, while the trip through the worker costs the main thread
// next to nothing. Only the newest request is ever delivered: every
// request, and every invalidate(), makes all earlier ones stale, and stale
// work is dropped before it starts and once more on the main thread.

#include "model/Item.h"
#include "pathops/DieLine.h"

#include "platform/NewestWorker.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace kestrova {

class DieLineRunner : public QObject {
public:
    using Done = std::function<void(const QList<SubPath>&)>;

    explicit DieLineRunner(QObject* parent = nullptr);
    // Makes every request stale and waits for the outline in hand; nothing
    // is delivered afterwards.
    ~DieLineRunner() override;

    // Called on the main thread, with the settings of
    // PathOps::dieLine(items, distance, smooth, keepHoles). `done` is called
    // later on the main thread (never before run() returns), at most once,
    // and only when no newer request or invalidation came in the meantime.
    void run(const QList<Item>& items, double distance, double smooth, bool keepHoles, Done done);

    // Makes every request in flight stale. Safe on any thread.
    void invalidate();

    // Blocks until the worker has no work left. Results it posted are
    // delivered once the main thread's event loop runs.
    void waitForIdle();

    // What the preview remembers; the command that makes the die line of
    // the previewed items asks with it too, so that it finds the preview's
    // art and line. Main thread.
    PathOps::DieLineCache& cache() { return *cache_; }

private:
    std::shared_ptr<PathOps::DieLineCache> cache_ = std::make_shared<PathOps::DieLineCache>();
    NewestWorker worker_{QStringLiteral("kestrova.dieline")};
};

} // namespace kestrova
