#pragma once

#include "engine/fetch_queue.h"

#include <QString>

namespace Velmora::Settings {

// The per-user settings store: (section, key) -> text under the application name "Velmora".
// Missing keys read as the given default; every write reaches the disk before it returns.
// A store that cannot be read reads as empty and one that cannot be written makes the writes
// return false: the program keeps its values in memory (ProgramState) and goes on.

inline const QString OptionsSection = QStringLiteral("Options");
inline const QString SoundSection = QStringLiteral("sound");
inline const QString ShowTipsKey = QStringLiteral("Show Tips at Startup");
inline const QString ParallelFetchesKey = QStringLiteral("Parallel Fetches");
// What a check examines besides the designed http:// links: "1" for yes, anything else no.
inline const QString CheckHttpsLinksKey = QStringLiteral("Check HTTPS Links");
inline const QString CheckHttpStatusKey = QStringLiteral("Check HTTP Status");
inline const QString CheckLocalFilesKey = QStringLiteral("Check Local Files");

// Stands for a sound key that was never stored.
inline const QString NeverStored = QStringLiteral("not");

QString readSetting(const QString &section, const QString &key, const QString &defaultText);
// Returns false when the store could not be written; the program goes on with the value in memory.
bool writeSetting(const QString &section, const QString &key, const QString &text);

// How many links a check fetches at the same time; at most what the fetch queue allows.
inline constexpr qint32 DefaultParallelFetches = 16;
inline constexpr qint32 MinParallelFetches = 1;
inline constexpr qint32 MaxParallelFetches = Engine::FetchQueue::MaxConcurrentLimit;

// A stored whole number is clamped into MinParallelFetches..MaxParallelFetches; any other text
// (empty, letters, fractions) gives DefaultParallelFetches.
qint32 parallelFetchesFromText(const QString &text);
// "Parallel Fetches" of section "Options".
qint32 readParallelFetches();
// Stores the count, clamped into range; false when the store could not be written.
bool writeParallelFetches(qint32 count);

} // namespace Velmora::Settings
