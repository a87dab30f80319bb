#include "settings/qt_sound_player.h"

#include "settings/settings_store.h"

#include <QFileInfo>
#include <QUrl>

namespace Velmora::Settings {

QtSoundPlayer::QtSoundPlayer() = default;

QtSoundPlayer::~QtSoundPlayer() = default;

// A Qt sound effect already plays once, at full volume, on the default device; notification,
// waiting, sharing and the device type have no counterpart there.
void QtSoundPlayer::setUp() {}

void QtSoundPlayer::play(const QString &path)
{
    close();
    if (path.isEmpty() || path == NeverStored) {
        return;
    }
    const QFileInfo file(path);
    if (!file.isFile()) {
        return;
    }
    // An effect plays as soon as its file is loaded; one that cannot be decoded ends in the
    // Error status and plays nothing.
    effect().setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    effect().play();
}

void QtSoundPlayer::close()
{
    if (!m_effect) {
        return;
    }
    m_effect->stop();
    m_effect->setSource(QUrl());
}

QString QtSoundPlayer::openFile() const
{
    return m_effect ? m_effect->source().toLocalFile() : QString();
}

QSoundEffect::Status QtSoundPlayer::status() const
{
    return m_effect ? m_effect->status() : QSoundEffect::Null;
}

// Made on first use, so a window that never plays never touches the audio system.
QSoundEffect &QtSoundPlayer::effect()
{
    if (!m_effect) {
        m_effect = std::make_unique<QSoundEffect>();
    }
    return *m_effect;
}

} // namespace Velmora::Settings
