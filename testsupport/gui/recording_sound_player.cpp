/*
 * Keeps a log of sound calls as lines of text in one static list and answers queries by cutting
 * those lines apart again. The writer, record(), and the readers, playedSounds() and playerLog(),
 * therefore have to agree on the prefix and the call names.
 */
#include "testsupport/gui/recording_sound_player.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::TestSupport {
namespace {

// A player constructed directly, not through the installed factory, is not counted here.
int madePlayers = 0;

QString prefixOf(int number)
{
    // The space after the number belongs to the prefix: it keeps "player#1 " from matching the
    // lines of player#10.
    return u"player#%1 "_s.arg(number);
}

} // namespace

RecordingSoundPlayer::RecordingSoundPlayer(int number)
    : m_number(number)
{}

void RecordingSoundPlayer::setUp()
{
    record(u"setUp"_s);
}

void RecordingSoundPlayer::play(const QString &path)
{
    record(u"play "_s + path);
}

void RecordingSoundPlayer::close()
{
    record(u"close"_s);
}

void RecordingSoundPlayer::record(const QString &entry)
{
    soundLog().append(prefixOf(m_number) + entry);
}

QStringList &soundLog()
{
    static QStringList log;
    return log;
}

QStringList playedSounds()
{
    static const QString marker = u" play "_s;
    QStringList paths;
    for (const QString &entry : std::as_const(soundLog())) {
        const qsizetype at = entry.indexOf(marker);
        if (entry.startsWith(u"player#"_s) && at >= 0) {
            // In "player#1 play /a.wav" the marker is found at 8 and has 6 characters, so the path
            // starts at 14.
            paths.append(entry.mid(at + marker.size()));
        }
    }
    return paths;
}

QStringList playerLog(int number)
{
    const QString prefix = prefixOf(number);
    QStringList calls;
    for (const QString &entry : std::as_const(soundLog())) {
        if (entry.startsWith(prefix) && entry != prefix + u"setUp"_s) {
            calls.append(entry.mid(prefix.size()));
        }
    }
    return calls;
}

int recordingPlayerCount()
{
    return madePlayers;
}

void installRecordingSoundPlayers()
{
    soundLog().clear();
    madePlayers = 0;
    Settings::setSoundPlayerFactory([]() -> std::unique_ptr<Settings::SoundPlayer> {
        return std::make_unique<RecordingSoundPlayer>(++madePlayers);
    });
}

void uninstallRecordingSoundPlayers()
{
    Settings::setSoundPlayerFactory({});
}

} // namespace Velmora::TestSupport
