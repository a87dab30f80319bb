#pragma once

#include "engine/text_encoding.h"
#include "engine/web_fetch.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Cli {

// The file name that stands for standard input.
inline constexpr QStringView StandardInputName = u"-";

// What `velmora-check` was asked to check, and how.
struct Options {
    QStringList files; // checked one after the other; StandardInputName reads standard input
    QString saveTo;    // empty: no cleaned copy (only with exactly one file)
    qint32 timeoutSeconds = Engine::WebFetch::DefaultRequestTimeout;
    std::optional<int> jobs; // unset: the "Parallel Fetches" setting
    bool json = false;
    bool verbose = false; // each dead tag with its line and reason
    bool progress = true; // shown only where standard error is a terminal
    QByteArray userAgent; // empty: the default
    bool httpsLinks = false;
    bool httpStatus = false;
    bool localFiles = false;
    QList<QRegularExpression> excluded; // addresses that one of them matches are not examined
    std::optional<Engine::TextEncoding> encoding; // unset: the one the bytes most likely are
};

struct CommandLine {
    enum class Request { Check, Help, Version, BadUsage };
    Request request = Request::BadUsage;
    Options options;
    QString error; // for BadUsage: what is wrong, in one line
};

// Reads the arguments, the program name first.
CommandLine parseCommandLine(const QStringList &arguments);

// The text of --help.
QString usageText();

} // namespace Velmora::Cli
