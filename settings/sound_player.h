#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace Velmora::Settings {

// A wave-audio player as the windows use it: set up once, then every play closes what the player
// still holds, names the file, opens it and plays it.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // No completion notification, each command completes before it returns, the device is not
    // shared, device type "WaveAudio". A player that cannot express a setting ignores it.
    virtual void setUp() = 0;
    // close, FileName := path, open, play. An empty path, "not", a missing file or one that
    // cannot be played gives silence: no message, and the caller goes on at once.
    virtual void play(const QString &path) = 0;
    // Releases whatever the player holds; a sound still playing stops.
    virtual void close() = 0;
};

// The player the program uses: the Qt Multimedia one, or what a test factory makes.
std::unique_ptr<SoundPlayer> createSoundPlayer();

// Tests make createSoundPlayer() return their own players; an empty function brings back the
// real one.
void setSoundPlayerFactory(std::function<std::unique_ptr<SoundPlayer>()> factory);

} // namespace Velmora::Settings
