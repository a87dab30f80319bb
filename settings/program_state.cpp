#include "settings/program_state.h"

#include "settings/settings_store.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Settings {

QString &SoundSlots::operator[](Cue cue)
{
    switch (cue) {
    case Cue::HtmlStart:
        return htmlstart;
    case Cue::HtmlFinish:
        return htmlfinish;
    case Cue::LinkStart:
        return linkstart;
    case Cue::LinkFinish:
        break;
    }
    return linkfinish;
}

const QString &SoundSlots::operator[](Cue cue) const
{
    return const_cast<SoundSlots &>(*this)[cue];
}

QString cueKey(Cue cue)
{
    switch (cue) {
    case Cue::HtmlStart:
        return u"htmlstart"_s;
    case Cue::HtmlFinish:
        return u"htmlfinish"_s;
    case Cue::LinkStart:
        return u"linkstart"_s;
    case Cue::LinkFinish:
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
    bool isNumber = false;
    const qint32 value = text.trimmed().toInt(&isNumber);
    return isNumber ? value : 0;
}

void loadProgramState(ProgramState &state)
{
    state.showTips = showTipsFromText(readSetting(OptionsSection, ShowTipsKey, u"1"_s));
    for (Cue cue : {Cue::HtmlStart, Cue::HtmlFinish, Cue::LinkStart, Cue::LinkFinish}) {
        state.sounds[cue] = readSetting(SoundSection, cueKey(cue), NeverStored);
    }
    state.parallelFetches = readParallelFetches();
}

void applyDefaultSounds(SoundSlots &sounds, const QString &programFolder)
{
    if (sounds.htmlstart != NeverStored) {
        return;
    }
    sounds.htmlstart = programFolder + u"/htmls.wav"_s;
    sounds.htmlfinish = programFolder + u"/htmlf.wav"_s;
    sounds.linkstart = programFolder + u"/links.wav"_s;
    sounds.linkfinish = programFolder + u"/linkf.wav"_s;
}

} // namespace Velmora::Settings
