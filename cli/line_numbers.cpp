/*
 * Numbers lines by counting line ends up to a position, going on from the last answer or from the
 * start when asked for an earlier place.
 */
#include "cli/line_numbers.h"

#include <algorithm>

namespace Velmora::Cli {

qsizetype LineNumbers::lineOf(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    if (position < m_position) {
        m_position = 0;
        m_line = 1;
    }
    for (; m_position < position; ++m_position) {
        const QChar c = m_text.at(m_position);
        // In CR LF the CR is passed over and the LF counts.
        if (c == u'\n' || (c == u'\r' && (m_position + 1 == m_text.size() ||
                                          m_text.at(m_position + 1) != u'\n'))) {
            ++m_line;
        }
    }
    return m_line;
}

} // namespace Velmora::Cli
