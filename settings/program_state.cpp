/*
 * Holds the values the windows share in one process-wide object and moves them between memory and
 * the settings store. loadProgramState fills that object from text settings, and writeCheckChoices
 * sends the three check flags back. A sound slot that was never stored carries the marker
 * NeverStored. applyDefaultSounds looks for that marker, so it belongs after the load; run
 * earlier, its paths would be overwritten.
 */
#include "settings/program_state.h"

#include "settings/settings_store.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Settings {

QString &SoundSlots::operator[](Engine::RunCue cue)
{
    switch (cue) {
    case Engine::RunCue::HtmlStart:
        return htmlstart;
    case Engine::RunCue::HtmlFinish:
        return htmlfinish;
    case Engine::RunCue::LinkStart:
        return linkstart;
    // LinkFinish leaves the switch for the final return, so every path returns a slot.
    case Engine::RunCue::LinkFinish:
        break;
    }
    return linkfinish;
}

const QString &SoundSlots::operator[](Engine::RunCue cue) const
{
    // The cast reuses the mapping above, which only picks a member and writes nothing.
    return const_cast<SoundSlots &>(*this)[cue];
}

QString cueKey(Engine::RunCue cue)
{
    switch (cue) {
    case Engine::RunCue::HtmlStart:
        return u"htmlstart"_s;
    case Engine::RunCue::HtmlFinish:
        return u"htmlfinish"_s;
    case Engine::RunCue::LinkStart:
        return u"linkstart"_s;
    case Engine::RunCue::LinkFinish:
        break;
    }
    return u"linkfinish"_s;
}

ProgramState &programState()
{
    static ProgramState state;
    return state;
}

qint32 showTipsFromText(const QString &text)
{
    // " 2 " gives 2; "1.5", "yes" and numbers beyond 32 bits give 0.
    bool isNumber = false;
    const qint32 value = text.trimmed().toInt(&isNumber);
    return isNumber ? value : 0;
}

void loadProgramState(ProgramState &state)
{
    state.showTips = showTipsFromText(readSetting(OptionsSection, ShowTipsKey, u"1"_s));
    for (Engine::RunCue cue : {Engine::RunCue::HtmlStart, Engine::RunCue::HtmlFinish,
                               Engine::RunCue::LinkStart, Engine::RunCue::LinkFinish}) {
        // The marker keeps a missing key apart from a stored empty text, which means silence.
        state.sounds[cue] = readSetting(SoundSection, cueKey(cue), NeverStored);
    }
    state.parallelFetches = readParallelFetches();
    const auto choice = [](const QString &key) {
        return readSetting(OptionsSection, key, u"0"_s).trimmed() == u"1"_s;
    };
    state.checks.httpsLinks = choice(CheckHttpsLinksKey);
    state.checks.httpStatus = choice(CheckHttpStatusKey);
    state.checks.localFiles = choice(CheckLocalFilesKey);
}

bool writeCheckChoices(const CheckChoices &choices)
{
    const auto text = [](bool on) { return on ? u"1"_s : u"0"_s; };
    // Each key is written even when another one failed, so as much as possible is kept.
    const bool https = writeSetting(OptionsSection, CheckHttpsLinksKey, text(choices.httpsLinks));
    const bool status = writeSetting(OptionsSection, CheckHttpStatusKey, text(choices.httpStatus));
    const bool local = writeSetting(OptionsSection, CheckLocalFilesKey, text(choices.localFiles));
    return https && status && local;
}

void applyDefaultSounds(SoundSlots &sounds, const QString &programFolder)
{
    // Only htmlstart decides: if it is empty while linkstart holds "not", all four stay as they
    // are.
    if (sounds.htmlstart != NeverStored) {
        return;
    }
    sounds.htmlstart = programFolder + u"/htmls.wav"_s;
    sounds.htmlfinish = programFolder + u"/htmlf.wav"_s;
    sounds.linkstart = programFolder + u"/links.wav"_s;
    sounds.linkfinish = programFolder + u"/linkf.wav"_s;
}

} // namespace Velmora::Settings
