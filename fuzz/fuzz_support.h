#pragma once

#include "engine/file_text.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A violated invariant ends the run with a report that libFuzzer records as a crash.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant violated: %s\n", __FILE__, __LINE__,            \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace Velmora::Engine::Fuzz {

// Choices derived from the input itself (positions, subsets), so that every input replays
// exactly and the whole input stays the text under test.
class InputRandom {
public:
    InputRandom(const uint8_t *data, size_t size);
    uint64_t next();
    // Uniform enough in [0, bound]; 0 when bound <= 0.
    qsizetype upTo(qsizetype bound);
    bool chance(unsigned outOf) { return next() % outOf == 0; }

private:
    uint64_t m_state;
};

// The byte offset at which each UTF-16 unit of `file.text` starts, worked out from the text and
// the encoding independently of FileText's own walker; entry text.size() is the end of the
// file. The low half of a surrogate pair starts where its pair ends, so the pair's bytes all
// belong to its high half. Aborts when the text cannot have come from the bytes.
QList<qsizetype> unitByteOffsets(const FileText &file);

// The file's bytes kept by the units that `alive` lists (original unit positions, ascending),
// the byte order mark included.
QByteArray keptBytes(const FileText &file, const QList<qsizetype> &offsets,
                     const QList<qsizetype> &alive);

// Flips the letter case of ASCII letters where the random source says so.
QString flipAsciiCase(const QString &text, InputRandom &random);

} // namespace Velmora::Engine::Fuzz
