#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QUrl;

namespace Velmora::Ui {

// What the desktop knows of one application from its desktop entry file (the freedesktop.org
// desktop entry format): how to start it and which types of document it opens.
struct DesktopEntry {
    QString id;   // the desktop file ID, as mimeapps.list names it: "org.example.Browser.desktop"
    QString path; // the file it was read from
    QString name;
    QString icon;
    QString exec; // the command line, with the string escapes undone
    QString tryExec;
    QString workingDirectory; // the Path key
    QStringList mimeTypes;
    bool hidden = false; // Hidden=true: as if the entry were not there
};

// Reads the [Desktop Entry] group of `path`; nothing when the file cannot be read or is no
// application entry.
std::optional<DesktopEntry> readDesktopEntry(const QString &path, const QString &id);

// The command line that Exec gives for opening `target`, program first: quoting undone, the
// field codes replaced (%f and %F by the local path, %u and %U by the address, %i, %c, %k and
// %% as desktop entries define them; the deprecated ones dropped), and the target appended when
// Exec names none. Empty when Exec is empty or its quoting is broken.
QStringList commandForOpening(const DesktopEntry &entry, const QUrl &target);

} // namespace Velmora::Ui
