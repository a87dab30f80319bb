/*
 * Opens the help page, a support mail or the download page through the desktop shell. Each open
 * function pairs a target with its failure text and passes both to request(), which finds the
 * owner window, asks the shell and shows the text only when the shell reports failure.
 */
#include "extras/links.h"

#include "engine/program_folder.h"
#include "ui/prompter.h"
#include "ui/shell.h"

#include <QApplication>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Extras {
namespace {

void request(const QString &target, const QString &failureText, QWidget *asker)
{
    QWidget *owner = mainWindow();
    if (!Ui::shell().open(target, owner)) {
        Ui::prompter().tell(asker ? asker : owner, failureText);
    }
}

} // namespace

QWidget *mainWindow()
{
    // Searched anew at each call, so no pointer is kept to a main window that has since been
    // destroyed.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName() == u"Form1"_s) {
            return window;
        }
    }
    return nullptr;
}

QString helpPageTarget()
{
    return Engine::shippedFilePath(u"help.html"_s);
}

QString supportMailTarget()
{
    return u"mailto:"_s + SupportMailAddress;
}

QString downloadPageTarget()
{
    return DownloadPageUrl;
}

QString helpPageFailureText()
{
    // Names the file, so the user can still open the page by hand.
    return u"ブラウザが起動できません。"_s + u'\n' +
           u"ヘルプはこのプログラムと同じフォルダにある[help.html]です。"_s;
}

QString supportMailFailureText()
{
    return u"メールソフトが起動できません。"_s + u'\n' + u"サポート・要望"_s + QChar(0x3000) +
           SupportMailAddress;
}

QString downloadPageFailureText()
{
    return u"ブラウザが起動できません。"_s + u'\n' + u"最新版"_s + QChar(0x3000) + DownloadPageUrl;
}

void openHelpPage(QWidget *asker)
{
    request(helpPageTarget(), helpPageFailureText(), asker);
}

void openSupportMail(QWidget *asker)
{
    request(supportMailTarget(), supportMailFailureText(), asker);
}

void openDownloadPage(QWidget *asker)
{
    request(downloadPageTarget(), downloadPageFailureText(), asker);
}

} // namespace Velmora::Extras
