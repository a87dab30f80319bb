#pragma once

// Opens any of the program's six windows the way the program does, for tests that check all of
// them alike. Every window hangs off a main window, which takes them all with it.

#include "app/main_window.h"
#include "extras/about_window.h"
#include "extras/tips_window.h"
#include "report/broken_link_list.h"
#include "report/broken_link_window.h"
#include "settings/sound_dialog.h"
#include "settings/timeout_dialog.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

namespace Velmora::TestSupport {

// The windows by their kind names.
inline const QStringList WindowKinds = {
    QStringLiteral("Form1"), QStringLiteral("Form8"),  QStringLiteral("Form2"),
    QStringLiteral("Form3"), QStringLiteral("frmTip"), QStringLiteral("form4"),
};

// Adds one data row per window kind to the current test's table, column "kind".
inline void addWindowRows()
{
    QTest::addColumn<QString>("kind");
    const QStringList captions = {
        QStringLiteral("main window"), QStringLiteral("broken-link list"),
        QStringLiteral("time-out"),    QStringLiteral("sounds"),
        QStringLiteral("tips"),        QStringLiteral("about"),
    };
    for (qsizetype i = 0; i < WindowKinds.size(); ++i) {
        const QString row = WindowKinds[i] + u' ' + captions[i];
        QTest::newRow(qPrintable(row)) << WindowKinds[i];
    }
}

// A main window and, on top of it, the window of one kind, shown. The list window holds a few
// rows, as it does after a run.
class OpenWindow final {
    Q_DISABLE_COPY_MOVE(OpenWindow)

public:
    explicit OpenWindow(const QString &kind)
        : m_main(std::make_unique<App::MainWindow>())
    {
        m_main->setProcessEnd([] {});
        if (kind == u"Form1") {
            m_window = m_main.get();
            m_main->show();
        } else if (kind == u"Form8") {
            for (int row = 1; row <= 3; ++row) {
                m_main->brokenLinkList().append(
                    QStringLiteral("<a href=\"http://127.0.0.1:9/gone%1\">").arg(row));
            }
            m_main->brokenLinkList().show();
            m_window = m_main->brokenLinkList().window();
        } else if (kind == u"Form2") {
            m_window = Settings::TimeoutDialog::open(m_main->inet(), m_main.get());
        } else if (kind == u"Form3") {
            m_window = Settings::SoundDialog::open(m_main.get());
        } else if (kind == u"frmTip") {
            m_window = new Extras::TipsWindow(m_main.get());
            m_window->show();
        } else if (kind == u"form4") {
            m_window = new Extras::AboutWindow(m_main.get());
            m_window->show();
        }
        if (m_window) {
            m_window->activateWindow();
        }
    }

    ~OpenWindow() = default;

    QWidget *window() const { return m_window; }
    App::MainWindow &mainWindow() const { return *m_main; }

private:
    std::unique_ptr<App::MainWindow> m_main;
    QPointer<QWidget> m_window;
};

} // namespace Velmora::TestSupport
