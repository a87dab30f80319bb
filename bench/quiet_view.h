#pragma once

#include "engine/windowless_view.h"

#include <QStringList>

namespace Velmora::Bench {

// A check run's view without any window: it answers Yes, shows nothing and only counts, so a
// benchmark times the engine alone.
class QuietView final : public Engine::WindowlessView {
public:
    using WindowlessView::WindowlessView;

    qint64 deadRows = 0;
    qint64 progressSteps = 0;
    qint64 lastProgress = 0;
    QStringList messages;

    void tell(const QString &message) override { messages.append(message); }
    void setProgressValue(qint64 value) override
    {
        if (value > 0) {
            ++progressSteps;
        }
        lastProgress = value;
    }
    void appendDeadRow(const QString &) override { ++deadRows; }
};

} // namespace Velmora::Bench
