#include "report/cleaned_copy_save.h"

#include "engine/html_document.h"
#include "report/broken_link_window.h"
#include "report/cleaned_copy.h"
#include "ui/failure_reason.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Report {
namespace {

// Reads the entries through the grid's current cell, as the walk has always done, so after a
// failed save the last entry is the current one.
QStringList walkRows(BrokenLinkWindow &window)
{
    QStringList rows;
    for (int row = 1; row < window.Rows(); ++row) {
        window.setRow(row);
        rows.append(window.Text());
    }
    return rows;
}

QString failureMessage(const QString &path, const QString &reason)
{
    QString message = u"ファイルを保存できませんでした。\n"_s + path;
    if (!reason.isEmpty()) {
        message += u'\n' + Ui::japaneseReason(reason);
    }
    return message;
}

} // namespace

bool saveCleanedCopyFromList(BrokenLinkWindow &window, Engine::HtmlDocument &document)
{
    QPointer<BrokenLinkWindow> guard(&window);
    // A fresh window's dialog offers no name and starts in the folder of the opened file.
    const QString startPath =
        window.dialogFileName().isEmpty() ? Ui::folderOf(document.path()) : window.dialogFileName();
    const QString chosen =
        Ui::prompter().saveFileName(&window, u"Velmora"_s, Ui::HtmlFileFilter, startPath);
    // The dialog waits in an event loop of its own; the window may have gone meanwhile.
    if (chosen.isEmpty() || !guard) {
        return false;
    }
    const QString path = withHtmlExtension(chosen);
    window.setDialogFileName(path);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    cutListedTags(document.hmirror, walkRows(window));
    QApplication::restoreOverrideCursor();

    QString reason;
    if (!document.saveCleanedCopy(path, &reason)) {
        Ui::prompter().tell(&window, failureMessage(path, reason));
        return false;
    }
    return true;
}

} // namespace Velmora::Report
