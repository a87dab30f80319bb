#pragma once

#include "settings/sound_player.h"

#include <QString>
#include <QStringList>

namespace Velmora::TestSupport {

// A sound player that plays nothing and writes every call into one log shared by all players:
// "player#1 setUp", "player#1 play /path/htmls.wav", "player#1 close". Players are numbered in
// the order they are made, from 1 after installRecordingSoundPlayers().
class RecordingSoundPlayer final : public Settings::SoundPlayer {
public:
    explicit RecordingSoundPlayer(int number);
    RecordingSoundPlayer(const RecordingSoundPlayer &) = delete;
    RecordingSoundPlayer &operator=(const RecordingSoundPlayer &) = delete;

    void setUp() override;
    void play(const QString &path) override;
    void close() override;

    int number() const { return m_number; }

private:
    void record(const QString &entry);

    int m_number;
};

// Every call of every recording player, in order.
QStringList &soundLog();
// Only the paths played, by all players, in order: a run that plays htmlstart and nothing else
// is QCOMPARE(playedSounds(), QStringList{htmlstartPath}).
QStringList playedSounds();
// The same for one player: its plays as "play <path>" and closes as "close", set-up left out.
QStringList playerLog(int number);
// How many recording players were made since the last installRecordingSoundPlayers().
int recordingPlayerCount();

// Makes createSoundPlayer() return recording players, empties the log and restarts the
// numbering. Call it in init(); uninstallRecordingSoundPlayers() brings back the real player.
void installRecordingSoundPlayers();
void uninstallRecordingSoundPlayers();

} // namespace Velmora::TestSupport
