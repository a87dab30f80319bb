#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Velmora::Engine {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, ShiftJis, EucJp };

// The encoding's usual name: "UTF-8", "UTF-16LE", "UTF-16BE", "Shift_JIS" or "EUC-JP".
QString encodingName(TextEncoding encoding);

// The encoding a user names: one of encodingNames(), letter case ignored; nothing for any other
// name. encodingFromName(encodingName(e)) is e.
std::optional<TextEncoding> encodingFromName(QStringView name);

// "utf-8", "utf-16le", "utf-16be", "shift_jis" and "euc-jp": the names encodingFromName() takes.
QStringList encodingNames();

// One character read from a file's bytes.
struct CharacterStep {
    qsizetype length = 1; // bytes it takes, at least 1
    char32_t codePoint = 0xFFFD;
    bool valid = false; // false: the bytes are no character of the encoding; they read as U+FFFD
};

// Reads the character that starts at byte `at` (at < bytes.size()). Every encoding's steps cover
// the bytes without gaps, so walking them again maps text positions back to byte offsets.
using StepFunction = CharacterStep (*)(QByteArrayView bytes, qsizetype at);
StepFunction stepFunction(TextEncoding encoding);

// True when every byte below 0x80 is a character of its own, as in all but UTF-16, so that runs
// of ASCII can be passed over without a step per byte.
bool readsAsciiAsItself(TextEncoding encoding);

// How many bytes from `at` on, at most `limit`, are below 0x80.
qsizetype asciiRunLength(QByteArrayView bytes, qsizetype at, qsizetype limit);

} // namespace Velmora::Engine
