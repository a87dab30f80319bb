#include "ui/shell.h"

#include "ui/default_applications.h"
#include "ui/desktop_entry.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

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

// An HTML document, by its name: the help page may be missing, and the MIME database need not
// know HTML where the XDG folders are few.
bool isHtmlDocument(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"html" || suffix == u"htm" || suffix == u"xhtml";
}

// The application the desktop would open `url` with; an HTML document goes to the web browser.
std::optional<DesktopEntry> handlerOf(const QUrl &url)
{
    const DesktopApplications applications;
    if (!url.isLocalFile()) {
        return applications.defaultFor(u"x-scheme-handler/"_s + url.scheme());
    }
    if (isHtmlDocument(url.toLocalFile())) {
        return applications.webBrowser();
    }
    return applications.defaultFor(QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name());
}

bool start(const DesktopEntry &application, const QUrl &url)
{
    QStringList command = commandForOpening(application, url);
    if (command.isEmpty()) {
        return false;
    }
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command, application.workingDirectory);
}

class DesktopShell final : public Shell {
public:
    // The program is started on its own, without a shell between, and not waited for. It opens
    // its own window: a started program has no notion of an owner window, so `owner` only
    // documents on whose behalf the request is made.
    bool open(const QString &target, QWidget *) override
    {
        const QUrl url = shellTargetUrl(target);
        if (!url.isValid()) {
            return false;
        }
        const std::optional<DesktopEntry> handler = handlerOf(url);
        return handler && !startsThisProgram(*handler) && start(*handler, url);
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
