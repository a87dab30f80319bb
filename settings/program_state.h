#pragma once

#include <QString>

namespace Velmora::Settings {

// The four cue points of a check run, named after their settings keys.
enum class Cue { HtmlStart, HtmlFinish, LinkStart, LinkFinish };

// The event-sound slots: a wave file path, the empty text (silent) or "not" (never stored).
struct SoundSlots {
    QString htmlstart;
    QString htmlfinish;
    QString linkstart;
    QString linkfinish;

    QString &operator[](Cue cue);
    const QString &operator[](Cue cue) const;
    bool operator==(const SoundSlots &) const = default;
};

QString cueKey(Cue cue);

// The values that every window of the program shares, loaded once at start-up.
struct ProgramState {
    qint32 showTips = 1; // exactly 1: the tips window opens at start-up
    SoundSlots sounds;
};

ProgramState &programState();

// Start-up's reads: "Show Tips at Startup" (default 1) into showTips, then the four sound keys
// (default "not") each into its own slot.
void loadProgramState(ProgramState &state);

// "Show Tips at Startup" as an integer: a whole number as written, anything else 0.
qint32 showTipsFromText(const QString &text);

} // namespace Velmora::Settings
