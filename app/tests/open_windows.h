#pragma once

// Opens any of the program's seven windows the way the program does, for tests that check all of
// them alike. Every window hangs off a main window, which takes them all with it.

#include "app/main_window.h"
#include "engine/run_summary.h"
#include "extras/about_window.h"
#include "extras/tips_window.h"
#include "report/broken_link_list.h"
#include "report/broken_link_window.h"
#include "settings/scope_dialog.h"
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
    QStringLiteral("Form5"),
};

// Adds one data row per window kind to the current test's table, column "kind".
inline void addWindowRows()
{
    QTest::addColumn<QString>("kind");
    const QStringList captions = {
        QStringLiteral("main window"), QStringLiteral("broken-link list"),
        QStringLiteral("time-out"),    QStringLiteral("sounds"),
        QStringLiteral("tips"),        QStringLiteral("about"),
        QStringLiteral("check scope"),
    };
    for (qsizetype i = 0; i < WindowKinds.size(); ++i) {
        const QString row = WindowKinds[i] + u' ' + captions[i];
        QTest::newRow(qPrintable(row)) << WindowKinds[i];
    }
}

// A main window and, on top of it, the window of one kind, shown. The list window holds a few
// rows with their reasons and the summary of a run that left anchors out for every cause, the
// longest summary there is.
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
                    QStringLiteral("<a href=\"http://127.0.0.1:9/gone%1\">").arg(row),
                    QStringLiteral("empty (failed: Connection refused)"));
            }
            m_main->brokenLinkList().show(summaryOfEveryCause());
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
        } else if (kind == u"Form5") {
            m_window = Settings::ScopeDialog::open(m_main.get());
        }
        if (m_window) {
            m_window->activateWindow();
        }
    }

    ~OpenWindow() = default;

    QWidget *window() const { return m_window; }
    App::MainWindow &mainWindow() const { return *m_main; }

private:
    // 12345 anchors examined, 678 dead, and thousands left out for each cause.
    static Engine::RunSummary summaryOfEveryCause()
    {
        Engine::RunSummary summary;
        Engine::AnchorReport report;
        report.probed = true;
        for (int i = 0; i < 12345; ++i) {
            report.dead = i < 678;
            summary.count(report);
        }
        report.probed = false;
        for (const Engine::SkipCause cause : Engine::CountedSkipCauses) {
            report.cause = cause;
            for (int i = 0; i < 9999; ++i) {
                summary.count(report);
            }
        }
        return summary;
    }

    std::unique_ptr<App::MainWindow> m_main;
    QPointer<QWidget> m_window;
};

} // namespace Velmora::TestSupport
