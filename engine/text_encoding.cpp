#include "engine/text_encoding.h"

#include "engine/japanese_codecs.h"
#include "engine/unicode_codecs.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {
namespace {

struct NamedEncoding {
    TextEncoding encoding;
    QStringView name;
};

constexpr std::array<NamedEncoding, 5> Encodings{{
    {TextEncoding::Utf8, u"UTF-8"},
    {TextEncoding::Utf16LE, u"UTF-16LE"},
    {TextEncoding::Utf16BE, u"UTF-16BE"},
    {TextEncoding::ShiftJis, u"Shift_JIS"},
    {TextEncoding::EucJp, u"EUC-JP"},
}};

} // namespace

QString encodingName(TextEncoding encoding)
{
    for (const NamedEncoding &named : Encodings) {
        if (named.encoding == encoding) {
            return named.name.toString();
        }
    }
    return QString();
}

std::optional<TextEncoding> encodingFromName(QStringView name)
{
    for (const NamedEncoding &named : Encodings) {
        if (name.compare(named.name, Qt::CaseInsensitive) == 0) {
            return named.encoding;
        }
    }
    return std::nullopt;
}

QStringList encodingNames()
{
    QStringList names;
    for (const NamedEncoding &named : Encodings) {
        names.append(named.name.toString().toLower());
    }
    return names;
}

StepFunction stepFunction(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return UnicodeCodecs::utf8Step;
    case TextEncoding::Utf16LE:
        return UnicodeCodecs::utf16LeStep;
    case TextEncoding::Utf16BE:
        return UnicodeCodecs::utf16BeStep;
    case TextEncoding::ShiftJis:
        return JapaneseCodecs::shiftJisStep;
    case TextEncoding::EucJp:
        break;
    }
    return JapaneseCodecs::eucJpStep;
}

} // namespace Velmora::Engine
