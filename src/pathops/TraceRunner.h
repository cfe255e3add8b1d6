#pragma once
// Runs the bitmap tracer on picture items away from the main thread, for the
// live trace preview and the final trace.
//
// Only the newest request is ever delivered: every request, and every
// invalidate(), makes all earlier ones stale, and stale work is dropped
// before tracing, while tracing (per boundary), after it and once more on
// the main thread. Work runs on one background thread, so requests are
// handled one at a time in submission order. The last rasterised picture is
// kept on that thread, so a change of options skips decoding; the last
// delivered result answers a repeated request at once.

#include "model/Item.h"
#include "pathops/Tracer.h"
#include "platform/NewestWorker.h"
#include "platform/Uuid.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kestrova {

class TraceRunner : public QObject {
public:
    struct Result {
        Uuid imageID;            // the picture item that was traced
        Tracer::Options options; // the options used
        QList<SubPath> paths;    // in the picture item's local coordinates
    };
    using Done = std::function<void(const Result&)>;

    explicit TraceRunner(QObject* parent = nullptr);
    // Makes every request stale and waits for the trace in hand, which stops
    // at its next boundary; nothing is delivered afterwards.
    ~TraceRunner() override;

    // Called on the main thread. Items that are not pictures are ignored.
    // When the last delivered result is of this very picture with equal
    // options, `done` is called with it before run() returns (and requests
    // in flight become stale). Otherwise the picture is traced in the
    // background and `done` is called on the main thread, at most once, and
    // only when no newer request or invalidation came in the meantime.
    // Undecodable pictures end silently; a trace that finds nothing delivers
    // an empty path list.
    void run(const Item& item, const Tracer::Options& options, Done done);

    // Makes every request in flight stale. Safe on any thread.
    void invalidate();

    // Blocks until the worker has no work left. Results it posted are
    // delivered once the main thread's event loop runs.
    void waitForIdle();

    // How many times a picture was decoded and rasterised (the raster cache
    // missed); for diagnostics and tests.
    int rasterisations() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::optional<Result> last_;
    ImageSpec lastPicture_; // the picture behind last_
    NewestWorker worker_{QStringLiteral("kestrova.trace")};
};

} // namespace kestrova
