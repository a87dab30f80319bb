#pragma once

#include "settings/sound_player.h"

#include <QSoundEffect>

#include <memory>

namespace Velmora::Settings {

// Plays short wave files through Qt Multimedia. The file is loaded and played in the background,
// so a play returns at once; without an audio device the effect fails quietly and stays silent.
class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    QtSoundPlayer(const QtSoundPlayer &) = delete;
    QtSoundPlayer &operator=(const QtSoundPlayer &) = delete;

    void setUp() override;
    void play(const QString &path) override;
    void close() override;

    // The file the player holds (empty after close or a play of nothing) and how loading it went.
    QString openFile() const;
    QSoundEffect::Status status() const;

private:
    QSoundEffect &effect();

    std::unique_ptr<QSoundEffect> m_effect;
};

} // namespace Velmora::Settings
