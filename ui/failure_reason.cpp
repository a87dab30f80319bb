#include "ui/failure_reason.h"

#include "engine/failure_words.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Ui {
namespace {

constexpr int LargestSystemError = 256;

// Whether `reason` is how Qt or the C library words `systemError`. Qt words a few values itself,
// translated once its translations are loaded; the C library words the rest in the locale's
// language.
bool wordsSystemError(const QString &reason, int systemError)
{
    return reason == qt_error_string(systemError) ||
           reason == QString::fromLocal8Bit(std::strerror(systemError)).trimmed();
}

// A save whose target is a folder fails with words of Qt's own, not with an errno value.
bool namesAFolderTarget(const QString &reason)
{
    static const char *const text = "Filename refers to a directory";
    return reason == QLatin1StringView(text) ||
           reason == QCoreApplication::translate("QSaveFile", text);
}

} // namespace

QString japaneseReason(int systemError, const QString &systemText)
{
    const QString japanese = Engine::japaneseSystemReason(systemError);
    return japanese.isEmpty() ? systemText : japanese;
}

QString japaneseReason(const QString &reason)
{
    const QString given = reason.trimmed();
    if (namesAFolderTarget(given)) {
        return japaneseReason(EISDIR, reason);
    }
    // errno values are small numbers: every one with Japanese words is looked for.
    for (int error = 1; error < LargestSystemError; ++error) {
        const QString japanese = Engine::japaneseSystemReason(error);
        if (!japanese.isEmpty() && wordsSystemError(given, error)) {
            return japanese;
        }
    }
    return reason;
}

QString withJapaneseReasons(const QString &message)
{
    QStringList lines = message.split(u'\n');
    for (QString &line : lines) {
        line = japaneseReason(line);
    }
    return lines.join(u'\n');
}

} // namespace Velmora::Ui
