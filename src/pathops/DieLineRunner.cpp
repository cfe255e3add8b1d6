/*
 * Splits a request in two: the calling thread gathers the ink through the shared cache, and a
 * worker task, holding copies of the ink, settings and callback, makes the art and then the line.
 */
#include "pathops/DieLineRunner.h"

#include "pathops/DieLine.h"

namespace kestrova {

DieLineRunner::DieLineRunner(QObject* parent) : QObject(parent) {}

DieLineRunner::~DieLineRunner() = default;

void DieLineRunner::invalidate() {
    worker_.invalidate();
}

void DieLineRunner::waitForIdle() {
    worker_.waitForIdle();
}

void DieLineRunner::run(const QList<Item>& items, double distance, double smooth, bool keepHoles,
                        Done done) {
    if (!done) return;
    PathOps::DieLineInk ink = PathOps::dieLineInk(*cache_, items, keepHoles);
    worker_.start([cache = cache_, ink = std::move(ink), distance, smooth,
                   done = std::move(done)](const NewestWorker::Ticket& ticket) {
        const std::shared_ptr<const PathOps::DieLineArt> art = PathOps::dieLineArt(*cache, ink);
        // Art finished for a stale request is not wasted: dieLineArt has stored it in the cache,
        // where a newer request for the same ink finds it.
        if (!ticket.current()) return;
        QList<SubPath> line = PathOps::dieLine(*cache, *art, distance, smooth);
        ticket.deliver([line = std::move(line), done] { done(line); });
    });
}

} // namespace kestrova
