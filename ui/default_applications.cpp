#include "ui/default_applications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Ui {
namespace {

// An XDG base folder list: the user's own folder first, then the system's, each with the
// XDG default when its variable is unset or empty.
QStringList xdgFolders(const char *homeVariable, const QString &homeDefault,
                       const char *listVariable, const QString &listDefault)
{
    QString home = qEnvironmentVariable(homeVariable);
    if (home.isEmpty()) {
        home = QDir::homePath() + homeDefault;
    }
    QString list = qEnvironmentVariable(listVariable);
    if (list.isEmpty()) {
        list = listDefault;
    }
    QStringList folders{home};
    folders += list.split(u':', Qt::SkipEmptyParts);
    return folders;
}

QStringList applicationFolders()
{
    QStringList folders;
    const QStringList dataFolders = xdgFolders("XDG_DATA_HOME", u"/.local/share"_s, "XDG_DATA_DIRS",
                                               u"/usr/local/share:/usr/share"_s);
    for (const QString &folder : dataFolders) {
        folders.append(folder + u"/applications"_s);
    }
    return folders;
}

// The mimeapps.list files in their order of precedence: each configuration folder, then each
// applications folder, the current desktop's own file before the common one in each.
QStringList mimeappsFiles()
{
    QStringList desktops;
    const QStringList current =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(u':', Qt::SkipEmptyParts);
    for (const QString &desktop : current) {
        desktops.append(desktop + u"-mimeapps.list"_s);
    }
    desktops.append(u"mimeapps.list"_s);

    QStringList folders =
        xdgFolders("XDG_CONFIG_HOME", u"/.config"_s, "XDG_CONFIG_DIRS", u"/etc/xdg"_s);
    folders += applicationFolders();
    QStringList files;
    for (const QString &folder : std::as_const(folders)) {
        for (const QString &name : std::as_const(desktops)) {
            files.append(folder + u'/' + name);
        }
    }
    return files;
}

// One group of a mimeapps.list file: each MIME type with its list of desktop file IDs.
using Associations = QHash<QString, QStringList>;

struct MimeappsList {
    Associations defaults;
    Associations added;
    Associations removed;
};

MimeappsList readMimeappsList(const QString &path)
{
    MimeappsList list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return list;
    }
    Associations *group = nullptr;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            group = line == u"[Default Applications]"   ? &list.defaults
                    : line == u"[Added Associations]"   ? &list.added
                    : line == u"[Removed Associations]" ? &list.removed
                                                        : nullptr;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (group && equals > 0) {
            (*group)[line.first(equals).trimmed()] +=
                line.sliced(equals + 1).split(u';', Qt::SkipEmptyParts);
        }
    }
    return list;
}

// The installed application entries by desktop file ID; where two folders hold the same ID,
// the one of higher precedence counts. The IDs in `order` follow the folders' precedence.
class InstalledEntries {
public:
    InstalledEntries()
    {
        for (const QString &folder : applicationFolders()) {
            QDirIterator files(folder, {u"*.desktop"_s}, QDir::Files,
                               QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            while (files.hasNext()) {
                const QString path = files.next();
                // A file in a subfolder has the subfolder's path, "/" turned into "-", in its ID.
                const QString id = path.sliced(folder.size() + 1).replace(u'/', u'-');
                if (m_entries.contains(id)) {
                    continue;
                }
                std::optional<DesktopEntry> entry = readDesktopEntry(path, id);
                if (entry && !entry->hidden && canRun(*entry)) {
                    m_order.append(id);
                    m_entries.insert(id, *entry);
                } else {
                    m_entries.insert(id, std::nullopt); // hides the same ID further on
                }
            }
        }
    }

    std::optional<DesktopEntry> find(const QString &id) const { return m_entries.value(id); }
    const QStringList &order() const { return m_order; }

private:
    static bool canRun(const DesktopEntry &entry)
    {
        return entry.tryExec.isEmpty() || !QStandardPaths::findExecutable(entry.tryExec).isEmpty();
    }

    QHash<QString, std::optional<DesktopEntry>> m_entries;
    QStringList m_order;
};

} // namespace

struct DesktopApplications::Data {
    InstalledEntries installed;
    QList<MimeappsList> lists;
};

DesktopApplications::DesktopApplications()
    : m_data(std::make_unique<Data>())
{
    for (const QString &path : mimeappsFiles()) {
        m_data->lists.append(readMimeappsList(path));
    }
}

DesktopApplications::~DesktopApplications() = default;

std::optional<DesktopEntry> DesktopApplications::defaultFor(const QString &mimeType) const
{
    const InstalledEntries &installed = m_data->installed;
    for (const MimeappsList &list : std::as_const(m_data->lists)) {
        for (const QString &id : list.defaults.value(mimeType)) {
            if (std::optional<DesktopEntry> entry = installed.find(id)) {
                return entry;
            }
        }
    }

    // A removal hides the associations of its own file and of the files of lower precedence.
    QStringList removed;
    for (const MimeappsList &list : std::as_const(m_data->lists)) {
        removed += list.removed.value(mimeType);
        for (const QString &id : list.added.value(mimeType)) {
            std::optional<DesktopEntry> entry = installed.find(id);
            if (entry && !removed.contains(id)) {
                return entry;
            }
        }
    }
    for (const QString &id : installed.order()) {
        std::optional<DesktopEntry> entry = installed.find(id);
        if (entry->mimeTypes.contains(mimeType) && !removed.contains(id)) {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopApplications::webBrowser() const
{
    for (const QString &type :
         {u"x-scheme-handler/http"_s, u"x-scheme-handler/https"_s, u"text/html"_s}) {
        std::optional<DesktopEntry> entry = defaultFor(type);
        if (entry && !startsThisProgram(*entry)) {
            return entry;
        }
    }
    return std::nullopt;
}

bool startsThisProgram(const DesktopEntry &entry)
{
    const QString ownId = QGuiApplication::desktopFileName() + u".desktop"_s;
    if (!QGuiApplication::desktopFileName().isEmpty() && entry.id == ownId) {
        return true;
    }
    const QStringList command = commandForOpening(entry, QUrl());
    if (command.isEmpty()) {
        return false;
    }
    const QString program = QStandardPaths::findExecutable(command.first());
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return !program.isEmpty() && QFileInfo(program).canonicalFilePath() == self;
}

} // namespace Velmora::Ui
