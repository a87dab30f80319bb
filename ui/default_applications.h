#pragma once

#include "ui/desktop_entry.h"

#include <QString>

#include <memory>
#include <optional>

namespace Velmora::Ui {

// The applications installed for the user, as the XDG folders hold them when it is created.
class DesktopApplications {
public:
    DesktopApplications();
    ~DesktopApplications();
    DesktopApplications(const DesktopApplications &) = delete;
    DesktopApplications &operator=(const DesktopApplications &) = delete;

    // The application that the desktop opens a type of document or address with, as the
    // freedesktop.org rules for MIME application associations find it: the first
    // installed entry of [Default Applications] in the mimeapps.list files, in their order of
    // precedence; failing that the [Added Associations], then the desktop entries that list the
    // type themselves, less the [Removed Associations]. Nothing when none is associated.
    std::optional<DesktopEntry> defaultFor(const QString &mimeType) const;

    // The user's web browser: the default application of http addresses, else of https
    // addresses, else of HTML documents, leaving out this program wherever it is the default.
    std::optional<DesktopEntry> webBrowser() const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

// Whether `entry` starts this very program: its desktop file ID is this program's, or its
// command runs this program's executable.
bool startsThisProgram(const DesktopEntry &entry);

} // namespace Velmora::Ui
