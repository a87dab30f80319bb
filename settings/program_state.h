#pragma once

#include "engine/check_run.h"
#include "settings/settings_store.h"

#include <QString>

namespace Velmora::Settings {

// The event-sound slots, one for each cue point of a check run: a wave file path, the empty text
// (silent) or "not" (never stored).
struct SoundSlots {
    QString htmlstart;
    QString htmlfinish;
    QString linkstart;
    QString linkfinish;

    QString &operator[](Engine::RunCue cue);
    const QString &operator[](Engine::RunCue cue) const;
    bool operator==(const SoundSlots &) const = default;
};

// The settings key of a cue's slot, which is also the slot's name: "htmlstart", "htmlfinish",
// "linkstart" or "linkfinish".
QString cueKey(Engine::RunCue cue);

// What a check examines besides the designed http:// links; all off, the designed check.
struct CheckChoices {
    bool httpsLinks = false;
    bool httpStatus = false;
    bool localFiles = false;
    bool operator==(const CheckChoices &) const = default;
};

// The values that every window of the program shares, loaded once at start-up.
struct ProgramState {
    qint32 showTips = 1; // exactly 1: the tips window opens at start-up
    SoundSlots sounds;
    qint32 parallelFetches = DefaultParallelFetches; // links fetched at the same time
    CheckChoices checks;
};

ProgramState &programState();

// Start-up's reads: "Show Tips at Startup" (default 1) into showTips, then the four sound keys
// (default "not") each into its own slot, then "Parallel Fetches" (default 16), then the three
// check choices (default "0").
void loadProgramState(ProgramState &state);

// The three check choices of section "Options", each stored as "1" or "0"; true when all three
// were written.
bool writeCheckChoices(const CheckChoices &choices);

// When htmlstart holds exactly "not" (no sound was ever stored), all four slots get the wave
// files that ship in the program folder, replacing whatever the other three hold. The store is
// not written, so the defaults follow the program folder until the user stores paths.
void applyDefaultSounds(SoundSlots &sounds, const QString &programFolder);

// "Show Tips at Startup" as an integer: a whole number as written, anything else 0.
qint32 showTipsFromText(const QString &text);

} // namespace Velmora::Settings
