#pragma once

#include "cli/command_line.h"
#include "engine/check_scope.h"

#include <QObject>

#include <memory>

namespace Velmora::Engine {
class CheckRun;
class HtmlDocument;
class WebFetch;
} // namespace Velmora::Engine

namespace Velmora::Cli {

class ConsoleOutput;
class ConsoleView;
class LineNumbers;

// Exit statuses of velmora-check; with several files the worst of them counts.
enum ExitStatus : int { NoDeadLink = 0, DeadLinksFound = 1, Trouble = 2 };

// Checks the files of the command line one after the other with the engine the window uses,
// each read once, printing as the results come, and saves the cleaned copy when asked. Every step
// follows from a signal: nothing waits.
class ConsoleCheck final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConsoleCheck)

public:
    ConsoleCheck(const Options &options, ConsoleOutput &console, QObject *parent = nullptr);
    ~ConsoleCheck() override;

    void start();

Q_SIGNALS:
    void finished(int exitStatus);

private:
    void checkNextFile();
    void runFinished();
    ExitStatus saveCleanedCopy();
    void noteOutputLost();
    QString linePrefix(const QString &file) const;
    QString jsonFile() const; // the "file" member of the JSON records, or a null text
    Engine::CheckScope scopeFor(const QString &file) const;

    Options m_options;
    ConsoleOutput &m_console;
    std::unique_ptr<Engine::WebFetch> m_inet;
    qsizetype m_nextFile = 0;
    ExitStatus m_worst = NoDeadLink;
    bool m_outputLossNoted = false;

    // The file being checked.
    QString m_file;
    std::unique_ptr<Engine::HtmlDocument> m_document;
    std::unique_ptr<ConsoleView> m_view;
    std::unique_ptr<LineNumbers> m_lines;
    std::unique_ptr<Engine::CheckRun> m_run;
};

} // namespace Velmora::Cli
