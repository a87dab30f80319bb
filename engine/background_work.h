#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace Velmora::Engine {

// Runs `work` on a thread of the global pool and hands what it returns to `done` on the thread of
// `context`, from its event loop. `done` never runs once `context`, or the returned object (which
// watches the work and belongs to `context` until then), is destroyed; the work itself then runs
// to its end unseen. For work that would hold the thread of the check run (the window's) for a
// noticeable moment.
template<typename Result, typename Work, typename Done>
QObject *runInBackground(QObject *context, Work work, Done done)
{
    auto promise = std::make_shared<QPromise<Result>>();
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done] {
        Result result = watcher->result();
        // `done` may destroy `context`, which must not take the watcher inside its own signal.
        watcher->setParent(nullptr);
        watcher->deleteLater();
        done(std::move(result));
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->start();
        promise->addResult(work());
        promise->finish();
    });
    return watcher;
}

} // namespace Velmora::Engine
