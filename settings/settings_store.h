#pragma once

#include <QString>

namespace Velmora::Settings {

// The per-user settings store: (section, key) -> text under the application name "Velmora".
// Missing keys read as the given default; every write reaches the disk before it returns.

inline const QString OptionsSection = QStringLiteral("Options");
inline const QString SoundSection = QStringLiteral("sound");
inline const QString ShowTipsKey = QStringLiteral("Show Tips at Startup");
inline const QString ParallelFetchesKey = QStringLiteral("Parallel Fetches");

// Stands for a sound key that was never stored.
inline const QString NeverStored = QStringLiteral("not");

QString readSetting(const QString &section, const QString &key, const QString &defaultText);
// Returns false when the store could not be written; the program goes on with the value in memory.
bool writeSetting(const QString &section, const QString &key, const QString &text);

} // namespace Velmora::Settings
