#pragma once

#include <QString>

namespace Velmora::Cli {

// The 1-based line of a position in a text, for positions asked in document order: each answer
// goes on from the last one, so numbering every anchor of a file reads it once. A line ends
// with LF, CR LF or a lone CR.
class LineNumbers {
public:
    explicit LineNumbers(const QString &text)
        : m_text(text)
    {}

    qsizetype lineOf(qsizetype position);

private:
    QString m_text; // shares the document's characters
    qsizetype m_position = 0;
    qsizetype m_line = 1; // of m_position
};

} // namespace Velmora::Cli
