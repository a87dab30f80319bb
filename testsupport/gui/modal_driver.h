#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace Velmora::TestSupport {

// A modal window's exec() blocks the test; this acts on the window from inside its event loop.
// `drive` runs once the active modal window is the one named `name`. It gives up after about ten
// seconds, so a window that never opens fails the test's own checks instead of hanging it.
inline void whenModalOpens(const QString &name, std::function<void(QWidget *)> drive)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, name, drive, ticks] {
        QWidget *window = QApplication::activeModalWidget();
        const bool open = window && window->objectName() == name && window->isVisible();
        if (open || ++*ticks > 2000) {
            timer->stop();
            timer->deleteLater();
            if (open) {
                drive(window);
            }
        }
    });
    timer->start();
}

} // namespace Velmora::TestSupport
