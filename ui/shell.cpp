#include "ui/shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Ui {
namespace {

bool isAddress(const QString &target)
{
    for (const QString &scheme : {u"mailto:"_s, u"http://"_s, u"https://"_s}) {
        if (target.startsWith(scheme, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

class DesktopShell final : public Shell {
public:
    // The desktop service opens the target in its own window: Qt's service has no notion of an
    // owner window, so `owner` only documents on whose behalf the request is made.
    bool open(const QString &target, QWidget *) override
    {
        const QUrl url = shellTargetUrl(target);
        if (!url.isValid() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            return false;
        }
        // false here means that the desktop took the request but found nothing to open it with;
        // such a request ends silently.
        QDesktopServices::openUrl(url);
        return true;
    }
};

Shell *installed = nullptr;

} // namespace

Shell::~Shell() = default;

Shell &shell()
{
    static DesktopShell desktop;
    return installed ? *installed : desktop;
}

void setShell(Shell *replacement)
{
    installed = replacement;
}

QUrl shellTargetUrl(const QString &target)
{
    if (isAddress(target)) {
        return QUrl(target, QUrl::StrictMode);
    }
    return QUrl::fromLocalFile(target);
}

} // namespace Velmora::Ui
