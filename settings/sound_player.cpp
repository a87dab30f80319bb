/*
 * Chooses the player that createSoundPlayer hands out: the installed factory's, or a new Qt player
 * while no factory is set.
 */
#include "settings/sound_player.h"

#include "settings/qt_sound_player.h"

namespace Velmora::Settings {
namespace {

std::function<std::unique_ptr<SoundPlayer>()> &factory()
{
    // Built on first use, starting out empty.
    static std::function<std::unique_ptr<SoundPlayer>()> installed;
    return installed;
}

} // namespace

std::unique_ptr<SoundPlayer> createSoundPlayer()
{
    if (factory()) {
        return factory()();
    }
    return std::make_unique<QtSoundPlayer>();
}

void setSoundPlayerFactory(std::function<std::unique_ptr<SoundPlayer>()> replacement)
{
    factory() = std::move(replacement);
}

} // namespace Velmora::Settings
