/*
 * Reads a desktop file into a DesktopEntry and turns its Exec value into the argument list that
 * opens a target. Reading undoes only the escapes of string values and keeps Exec as one string.
 * commandForOpening() then splits it by the quoting rules and expands field codes afterwards, in
 * that order, so a blank or quote in a file name cannot break an argument apart. The resulting
 * list holds the program first and has no quoting left in it.
 */
#include "ui/desktop_entry.h"

#include <QFile>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Ui {
namespace {

// The escapes of string values: \s, \n, \t, \r and \\. Any other backslash stays, since the
// quoting rules of Exec read it afterwards.
QString unescapeString(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u's':
            text += u' ';
            break;
        case u'n':
            text += u'\n';
            break;
        case u't':
            text += u'\t';
            break;
        case u'r':
            text += u'\r';
            break;
        case u'\\':
            text += u'\\';
            break;
        default:
            // Both characters stay. Four backslashes in a quoted Exec argument thus become two
            // here and one in splitArguments(), while \" arrives there unchanged.
            text += u'\\';
            text += value[i];
        }
    }
    return text;
}

// A list value: entries parted by ";", "\;" standing for a semicolon inside an entry.
QStringList splitList(QStringView value)
{
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u';') {
            item += u';';
            ++i;
        } else if (value[i] == u';') {
            items.append(item);
            item.clear();
        } else {
            item += value[i];
        }
    }
    items.append(item);
    // A closing ";" leaves an empty last item: "text/html;;image/png;" gives four items, of which
    // two remain.
    items.removeAll(QString());
    return items;
}

// Splits Exec into its arguments: blanks part them, and inside double quotes a backslash makes
// the next character literal. False when a quote or an escape is left open.
bool splitArguments(const QString &exec, QStringList &arguments, QList<bool> &quoted)
{
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'\\') {
                if (++i == exec.size()) {
                    return false;
                }
                current += exec[i];
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument) {
                arguments.append(current);
                quoted.append(wasQuoted);
                current.clear();
                // The quoted mark belongs to one argument and must not carry over to the next.
                inArgument = wasQuoted = false;
            }
        } else if (c == u'"') {
            // A quote starts an argument even if nothing follows inside it, so "" yields an empty
            // one. Quotes may also open in mid-argument: a"b c"d is the single argument ab cd,
            // marked as quoted.
            inArgument = inQuotes = wasQuoted = true;
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inQuotes) {
        return false;
    }
    if (inArgument) {
        arguments.append(current);
        quoted.append(wasQuoted);
    }
    return true;
}

// What one field code stands for: nothing, one argument or, standing alone, several.
struct Expansion {
    // Empty when the code stands for nothing, so that no empty argument is left in the command.
    QStringList standingAlone;
    QString inside; // within a longer argument
};

Expansion expandFieldCode(QChar code, const DesktopEntry &entry, const QUrl &target,
                          bool &namesTarget)
{
    // A target that is not a local file has no path, so %f and %F then give its address as text.
    const QString file = target.isLocalFile() ? target.toLocalFile() : target.toString();
    switch (code.unicode()) {
    case u'f':
    case u'F':
        namesTarget = true;
        return {{file}, file};
    case u'u':
    case u'U':
        namesTarget = true;
        return {{target.toString(QUrl::FullyEncoded)}, target.toString(QUrl::FullyEncoded)};
    case u'i':
        if (entry.icon.isEmpty()) {
            return {};
        }
        // Alone, the code makes two arguments, the option and the icon; inside a longer argument
        // only the icon's name fits.
        return {{u"--icon"_s, entry.icon}, entry.icon};
    case u'c':
        return {{entry.name}, entry.name};
    case u'k':
        return {{entry.path}, entry.path};
    case u'%':
        return {{u"%"_s}, u"%"_s};
    default: // %d, %D, %n, %N, %v and %m are deprecated and go
        return {};
    }
}

} // namespace

std::optional<DesktopEntry> readDesktopEntry(const QString &path, const QString &id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    QString type;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            // Actions and the like follow the entry's own group.
            if (sawMainGroup) {
                // Keys of later groups, such as an action's own Exec, would otherwise overwrite
                // those of the entry.
                break;
            }
            // Groups ahead of the main one leave both flags false, so their keys are skipped and
            // the search goes on.
            inMainGroup = sawMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals < 0) {
            continue;
        }
        const QString key = line.first(equals).trimmed();
        const QStringView value = QStringView(line).sliced(equals + 1).trimmed();
        if (key == u"Type") {
            type = value.toString();
        } else if (key == u"Name") {
            // Keys are compared whole, so a translated "Name[ja]" does not replace the plain name.
            entry.name = unescapeString(value);
        } else if (key == u"Icon") {
            entry.icon = unescapeString(value);
        } else if (key == u"Exec") {
            entry.exec = unescapeString(value);
        } else if (key == u"TryExec") {
            entry.tryExec = unescapeString(value);
        } else if (key == u"Path") {
            entry.workingDirectory = unescapeString(value);
        } else if (key == u"MimeType") {
            entry.mimeTypes = splitList(value);
        } else if (key == u"Hidden") {
            entry.hidden = value == u"true";
        }
    }
    // Hidden entries are still returned: InstalledEntries needs them to mask the same ID in
    // folders of lower precedence.
    if (!sawMainGroup || type != u"Application") {
        return std::nullopt;
    }
    return entry;
}

QStringList commandForOpening(const DesktopEntry &entry, const QUrl &target)
{
    QStringList arguments;
    QList<bool> quoted;
    // Callers get an empty list for an unclosed quote, an open escape or a blank Exec, and must
    // check for it before taking the first element.
    if (!splitArguments(entry.exec, arguments, quoted) || arguments.isEmpty()) {
        return {};
    }
    QStringList command;
    bool namesTarget = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A quoted "%f" is not alone; it goes through the loop below and stays exactly one
        // argument.
        const bool alone = argument.size() == 2 && argument[0] == u'%' && !quoted[i];
        // The first argument is the program and has to remain a single element, so even a lone
        // code there is expanded in place.
        if (alone && i > 0) {
            command += expandFieldCode(argument[1], entry, target, namesTarget).standingAlone;
            continue;
        }
        QString expanded;
        for (qsizetype at = 0; at < argument.size(); ++at) {
            if (argument[at] == u'%' && at + 1 < argument.size()) {
                // Stepping past the code's letter keeps expanded text from being scanned again:
                // "%%f" gives "%f", and "--file=%f" gives "--file=/tmp/a b.html" as one argument.
                // A "%" at the very end stays as it is.
                expanded += expandFieldCode(argument[++at], entry, target, namesTarget).inside;
            } else {
                expanded += argument[at];
            }
        }
        command.append(expanded);
    }
    // An Exec without a file or address code still gets the target, as its last argument: "viewer
    // --new" becomes viewer, --new, /tmp/a.html.
    if (!namesTarget) {
        command.append(target.isLocalFile() ? target.toLocalFile() : target.toString());
    }
    return command;
}

} // namespace Velmora::Ui
