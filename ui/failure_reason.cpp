#include "ui/failure_reason.h"

#include <QCoreApplication>
#include <QList>

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Ui {
namespace {

struct Cause {
    QList<int> systemErrors;
    QString text;
};

const QList<Cause> &causes()
{
    static const QList<Cause> table = {
        {{ENOENT, ENOTDIR}, u"そのようなファイルやフォルダはありません。"_s},
        {{EACCES, EPERM}, u"アクセスする権限がありません。"_s},
        {{ENOSPC}, u"ディスクの空き容量が足りません。"_s},
        {{EDQUOT}, u"ディスクの使用量の上限を超えました。"_s},
        {{EISDIR}, u"フォルダです。"_s},
        {{EROFS}, u"読み取り専用のファイルシステムです。"_s},
        {{EFBIG}, u"ファイルが大きすぎます。"_s},
    };
    return table;
}

const Cause *causeOf(int systemError)
{
    for (const Cause &cause : causes()) {
        for (int error : cause.systemErrors) {
            if (error == systemError) {
                return &cause;
            }
        }
    }
    return nullptr;
}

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
    const Cause *cause = causeOf(systemError);
    return cause ? cause->text : systemText;
}

QString japaneseReason(const QString &reason)
{
    const QString given = reason.trimmed();
    if (namesAFolderTarget(given)) {
        return japaneseReason(EISDIR, reason);
    }
    for (const Cause &cause : causes()) {
        for (int error : cause.systemErrors) {
            if (wordsSystemError(given, error)) {
                return cause.text;
            }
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
