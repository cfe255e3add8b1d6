#include "pathops/DieLineRunner.h"

#include "pathops/DieLine.h"
#include "pathops/NewestRequest.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstdint>

namespace kestrova {

struct DieLineRunner::Shared : NewestRequest {};

DieLineRunner::DieLineRunner(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    worker_.setMaxThreadCount(1);
    worker_.setObjectName(QStringLiteral("kestrova.dieline"));
}

DieLineRunner::~DieLineRunner() {
    invalidate();
    worker_.clear();
    worker_.waitForDone();
}

void DieLineRunner::invalidate() {
    shared_->invalidate();
}

void DieLineRunner::waitForIdle() {
    worker_.waitForDone();
}

void DieLineRunner::run(const QList<Item>& items, double distance, double smooth, bool keepHoles,
                        Done done) {
    if (!done) return;
    const std::uint64_t token = shared_->next();
    PathOps::DieLineInk ink = PathOps::dieLineInk(items, keepHoles);
    std::weak_ptr<Shared> weak = shared_;
    QPointer<DieLineRunner> owner(this);
    worker_.start([weak, owner, token, ink = std::move(ink), distance, smooth,
                   done = std::move(done)]() mutable {
        const auto shared = weak.lock();
        if (!shared || !shared->isCurrent(token)) return;
        const std::shared_ptr<const PathOps::DieLineArt> art = PathOps::dieLineArt(ink);
        if (!shared->isCurrent(token)) return;
        QList<SubPath> line = PathOps::dieLine(*art, distance, smooth);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || !shared->isCurrent(token)) return;
        QMetaObject::invokeMethod(
            app,
            [owner, token, line = std::move(line), done = std::move(done)] {
                if (!owner || !owner->shared_->isCurrent(token)) return;
                done(line);
            },
            Qt::QueuedConnection);
    });
}

} // namespace kestrova
