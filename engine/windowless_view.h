#pragma once

#include "engine/check_run.h"

namespace Velmora::Engine {

// The view of a check run that has no window (the command line, benchmarks): every question is
// answered with Yes, nothing is shown, and the finish does not read the file again, since such
// a caller read it once and keeps to those bytes. Such views override only what they report.
class WindowlessView : public CheckRunView {
public:
    explicit WindowlessView(const QString &path)
        : m_path(path)
    {}

    bool confirm(const QString &) override { return true; }
    void tell(const QString &) override {}
    void playCue(RunCue) override {}
    void enterBusyState() override {}
    void enterIdleState() override {}
    void setNormalPointer() override {}
    void setFileViewEnabled(bool) override {}
    void setFileViewVisible(bool) override {}
    void setTextlink(const QString &) override {}
    void selectInTextlink(qsizetype, qsizetype) override {}
    void setStatus(const QString &) override {}
    void setProgressMaximum(qint64) override {}
    void setProgressValue(qint64) override {}
    void appendDeadRow(const QString &) override {}
    void showDeadList() override {}
    QString pathBoxText() override { return m_path; }
    void documentReloaded() override {}
    bool rereadsFileAtFinish() override { return false; }

private:
    QString m_path;
};

} // namespace Velmora::Engine
