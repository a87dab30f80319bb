#pragma once

#include "engine/check_run.h"

namespace Velmora::Bench {

// A check run's view without any window: it answers Yes, shows nothing and only counts, so a
// benchmark times the engine alone.
class QuietView final : public Engine::CheckRunView {
public:
    explicit QuietView(const QString &path)
        : m_path(path)
    {}

    qint64 deadRows = 0;
    qint64 progressSteps = 0;
    qint64 lastProgress = 0;
    QStringList messages;

    bool confirm(const QString &question) override;
    void tell(const QString &message) override;
    void playCue(Engine::RunCue cue) override;
    void enterBusyState() override;
    void enterIdleState() override;
    void setNormalPointer() override;
    void setFileViewEnabled(bool enabled) override;
    void setFileViewVisible(bool visible) override;
    void setTextlink(const QString &text) override;
    void selectInTextlink(qsizetype start, qsizetype length) override;
    void setStatus(const QString &message) override;
    void setProgressMaximum(qint64 maximum) override;
    void setProgressValue(qint64 value) override;
    void appendDeadRow(const QString &tag) override;
    void showDeadList() override;
    QString pathBoxText() override;
    void documentReloaded() override;

private:
    QString m_path;
};

} // namespace Velmora::Bench
