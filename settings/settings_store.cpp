#include "settings/settings_store.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Settings {
namespace {

QString entryPath(const QString &section, const QString &key)
{
    return section + u'/' + key;
}

// A text that a hand-edited file turned into something else reads back as the text it was where
// that is possible: "a, b" without quotes comes back as a list.
QString asText(const QVariant &value, const QString &defaultText)
{
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(u", "_s);
    }
    if (!value.canConvert<QString>()) {
        return defaultText;
    }
    return value.toString();
}

// A file that the store could only partly parse keeps reporting a format error on the object
// that read it, even after the write replaced the file with a clean one. A second look at the
// store tells whether the write went through: it reports no error only when the file on disk
// is clean and nothing is left unsaved.
bool writtenDespiteFormatError()
{
    QSettings again(u"Velmora"_s, u"Velmora"_s);
    again.sync();
    return again.status() == QSettings::NoError;
}

} // namespace

QString readSetting(const QString &section, const QString &key, const QString &defaultText)
{
    const QSettings store(u"Velmora"_s, u"Velmora"_s);
    const QVariant value = store.value(entryPath(section, key));
    if (!value.isValid()) {
        return defaultText;
    }
    return asText(value, defaultText);
}

bool writeSetting(const QString &section, const QString &key, const QString &text)
{
    QSettings store(u"Velmora"_s, u"Velmora"_s);
    store.setValue(entryPath(section, key), text);
    store.sync();
    switch (store.status()) {
    case QSettings::NoError:
        return true;
    case QSettings::FormatError:
        return writtenDespiteFormatError();
    case QSettings::AccessError:
        break;
    }
    return false;
}

qint32 parallelFetchesFromText(const QString &text)
{
    static const QRegularExpression wholeNumber(u"^[+-]?[0-9]+$"_s);
    const QString trimmed = text.trimmed();
    if (!wholeNumber.match(trimmed).hasMatch()) {
        return DefaultParallelFetches;
    }
    bool fits = false;
    const qint64 value = trimmed.toLongLong(&fits);
    if (!fits) {
        // More digits than 64 bits hold: still a number, clamped by its sign.
        return trimmed.startsWith(u'-') ? MinParallelFetches : MaxParallelFetches;
    }
    return static_cast<qint32>(std::clamp<qint64>(value, MinParallelFetches, MaxParallelFetches));
}

qint32 readParallelFetches()
{
    return parallelFetchesFromText(
        readSetting(OptionsSection, ParallelFetchesKey, QString::number(DefaultParallelFetches)));
}

bool writeParallelFetches(qint32 count)
{
    const qint32 clamped = std::clamp(count, MinParallelFetches, MaxParallelFetches);
    return writeSetting(OptionsSection, ParallelFetchesKey, QString::number(clamped));
}

} // namespace Velmora::Settings
