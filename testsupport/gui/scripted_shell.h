#pragma once

#include "ui/shell.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace Velmora::TestSupport {

// Stands in for the desktop shell: records every request instead of opening anything, and can be
// told to report that a request failed. Installs itself for its lifetime.
class ScriptedShell final : public Ui::Shell {
public:
    struct Request {
        QString target;
        QPointer<QWidget> owner;
    };

    ScriptedShell();
    ~ScriptedShell() override;
    ScriptedShell(const ScriptedShell &) = delete;
    ScriptedShell &operator=(const ScriptedShell &) = delete;

    // false: every request fails, as one without an associated program or one whose program
    // cannot be started; it is recorded all the same.
    bool succeeds = true;
    QList<Request> requests;

    bool open(const QString &target, QWidget *owner) override;
};

} // namespace Velmora::TestSupport
