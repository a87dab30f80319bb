/*
 * Checks that work handed to runInBackground() runs on another thread and reports back through the
 * caller's event loop, and that deleting the context object cancels the report. Decoding a large
 * page serves as the work, so that it is likely still going on when the caller moves on.
 */
#include "engine/background_work.h"
#include "engine/page_decoding.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringEncoder>
#include <QTest>
#include <QThread>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::decodePageText;
using Velmora::Engine::runInBackground;

namespace {

// A page large enough that decoding it takes the pool thread a moment.
QByteArray largeShiftJisPage(QString *text = nullptr)
{
    const QString page =
        u"<html><head><meta charset=\"Shift_JIS\"></head><body>日本語の文章。</body></html>"_s
            .repeated(20000);
    if (text) {
        *text = page;
    }
    QStringEncoder encoder("Shift_JIS");
    return encoder.encode(page);
}

} // namespace

class BackgroundWorkTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resultComesBackOnTheCallersThread();
    void droppedWithItsContext();
};

// The work runs elsewhere; its result comes back on the calling thread, from the event loop.
void BackgroundWorkTest::resultComesBackOnTheCallersThread()
{
    QString text;
    const QByteArray body = largeShiftJisPage(&text);
    QObject context;
    QString decoded;
    int calls = 0;
    QThread *workedOn = nullptr;
    QThread *deliveredOn = nullptr;
    runInBackground<QString>(
        &context,
        [body, &workedOn] {
            // Written on the worker thread, but read only after the result has arrived, so the two
            // threads don't meet here.
            workedOn = QThread::currentThread();
            return decodePageText(body, "text/html");
        },
        [&](const QString &result) {
            decoded = result;
            deliveredOn = QThread::currentThread();
            ++calls;
        });
    // Even if the work has already finished, nothing can be delivered until the event loop runs,
    // which QTRY_COMPARE does while it waits.
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    QCOMPARE(decoded, text);
    QVERIFY(workedOn != QThread::currentThread());
    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(context.children().size(), 0); // the watcher is gone
}

void BackgroundWorkTest::droppedWithItsContext()
{
    const QByteArray body = largeShiftJisPage();
    int calls = 0;
    auto *context = new QObject;
    const QPointer<QObject> watcher = runInBackground<QString>(
        context, [body] { return decodePageText(body, "text/html"); },
        [&](const QString &) { ++calls; });
    delete context;
    QVERIFY(watcher.isNull());
    // The decoding may outlive the context, so the test waits for it to end and then processes
    // events, giving a stray result its chance to arrive before calls is checked.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
}

QTEST_GUILESS_MAIN(BackgroundWorkTest)
#include "tst_background_work.moc"
