/*
 * Turns a picture item into vector outlines in two hops: run() hands the worker copies of all it
 * needs, the worker decodes, traces and scales, and a delivered closure stores the result on the
 * runner before calling back. The raster cache sits in a block the tasks co-own, while the last
 * result belongs to the runner and is used only by run() and that closure.
 */
#include "pathops/TraceRunner.h"

#include "pathops/PictureDecoder.h"

#include <QPointer>

#include <atomic>
#include <cmath>
#include <cstdint>

namespace kestrova {

struct TraceRunner::Shared {
    // The last rasterised picture. Touched only by work on the worker, which
    // runs one task at a time. Keyed by the item and the picture bytes
    // themselves, so replacing a picture with one of the same byte count
    // still rasterises again.
    struct Cached {
        Uuid id;
        QByteArray data;
        Tracer::Bitmap map;
    };
    std::optional<Cached> bitmap;
    // Raised on the worker and read through rasterisations(), hence atomic; failed decodes count
    // too.
    std::atomic<int> rasterisations{0};
};

namespace {

QList<SubPath> scaled(QList<SubPath> paths, double sx, double sy) {
    const auto map = [&](Point p) { return Point{p.x * sx, p.y * sy}; };
    for (SubPath& sub : paths)
        for (PathNode& node : sub.nodes)
            node = PathNode(map(node.p), map(node.i), map(node.o));
    return paths;
}

} // namespace

TraceRunner::TraceRunner(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {}

TraceRunner::~TraceRunner() = default;

void TraceRunner::invalidate() {
    worker_.invalidate();
}

void TraceRunner::waitForIdle() {
    worker_.waitForIdle();
}

int TraceRunner::rasterisations() const {
    return shared_->rasterisations.load();
}

void TraceRunner::run(const Item& item, const Tracer::Options& options, Done done) {
    const ImageSpec* picture = item.kind.asImage();
    if (!picture || !done) return;
    // The spec is compared too, as its width and height set the scale of the stored paths.
    if (last_ && last_->imageID == item.id && last_->options == options &&
        lastPicture_ == *picture) {
        // Anything still in flight is older than this answer.
        invalidate();
        done(*last_);
        return;
    }

    // Turns null once the runner is destroyed, which the delivered closure checks before touching
    // members.
    QPointer<TraceRunner> owner(this);
    worker_.start([shared = shared_, owner, placed = *picture, id = item.id, options,
                   done = std::move(done)](const NewestWorker::Ticket& ticket) {
        if (!shared->bitmap || shared->bitmap->id != id || shared->bitmap->data != placed.data) {
            const QImage image = PictureDecoder::decode(placed.data);
            auto map = Tracer::bitmap(image);
            shared->rasterisations.fetch_add(1);
            // The earlier raster stays cached, and this picture is decoded again on the next
            // request.
            if (!map) return;
            shared->bitmap = Shared::Cached{id, placed.data, std::move(*map)};
        }
        const Tracer::Bitmap& map = shared->bitmap->map;

        // Checked only after caching, so a newer request for the same picture still gains from
        // this decode.
        if (!ticket.current()) return;
        QList<SubPath> paths = Tracer::trace(map, options, [&] { return !ticket.current(); });
        if (!ticket.current()) return;

        // A picture 300 wide on a raster 1200 wide gives sx = 0.25, taking raster x 800 to local x
        // 200.
        const double sx = placed.width / map.w;
        const double sy = placed.height / map.h;
        if (!std::isfinite(sx) || !std::isfinite(sy)) return;
        Result result{id, options, scaled(std::move(paths), sx, sy)};

        ticket.deliver([owner, result = std::move(result), placed, done] {
            if (!owner) return;
            owner->last_ = result;
            owner->lastPicture_ = placed;
            done(result);
        });
    });
}

} // namespace kestrova
