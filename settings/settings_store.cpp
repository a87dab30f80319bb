#include "settings/settings_store.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Settings {
namespace {

QString entryPath(const QString &section, const QString &key)
{
    return section + u'/' + key;
}

} // namespace

QString readSetting(const QString &section, const QString &key, const QString &defaultText)
{
    const QSettings store(u"Velmora"_s, u"Velmora"_s);
    const QVariant value = store.value(entryPath(section, key));
    // A corrupt or foreign entry (a list, a number written by another tool) reads as text where
    // it can and as the default otherwise.
    if (!value.isValid() || !value.canConvert<QString>()) {
        return defaultText;
    }
    return value.toString();
}

bool writeSetting(const QString &section, const QString &key, const QString &text)
{
    QSettings store(u"Velmora"_s, u"Velmora"_s);
    store.setValue(entryPath(section, key), text);
    store.sync();
    return store.status() == QSettings::NoError;
}

} // namespace Velmora::Settings
