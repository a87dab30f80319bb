/*
 * Cuts a text into display lines once, in setText(), and from then on works from the list of their
 * start offsets. The vertical scroll bar counts display lines, so its value is the index of the
 * first line to paint, while the horizontal one counts pixels. Painting measures the lines it
 * draws and widens the horizontal range when it meets a longer one, so that range covers only what
 * has been on screen so far.
 */
#include "app/text_view.h"

#include "app/text_view_accessible.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace Velmora::App {
namespace {

// A longer line is shown as several display lines, so drawing never measures a huge line.
constexpr qsizetype MaxDisplayLine = 1000;
constexpr int Margin = 3;

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

} // namespace

TextView::TextView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    TextViewAccessible::install();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setText(QString());
}

// "\r\n", a lone "\r" and a lone "\n" each end one line: "a\r\nb" gives the starts 0 and 3. A run
// of 2500 characters without a break gives 0, 1000 and 2000. The break is tested before the
// length, so a line of exactly 1000 characters gets no empty piece after it. The list always
// begins with 0, so even an empty text has one line.
void TextView::setText(const QString &text)
{
    m_text = text;
    m_lineStarts.clear();
    m_widestLine = 0;
    const QStringView view(m_text);
    qsizetype start = 0;
    m_lineStarts.append(0);
    for (qsizetype i = 0; i < view.size(); ++i) {
        const QChar c = view[i];
        if (isLineBreak(c)) {
            if (c == u'\r' && i + 1 < view.size() && view[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
            m_lineStarts.append(start);
        } else if (i - start + 1 > MaxDisplayLine) {
            start = i;
            m_lineStarts.append(start);
        }
    }
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

QString TextView::lineText(qsizetype line) const
{
    if (line < 0 || line >= m_lineStarts.size()) {
        return {};
    }
    const qsizetype start = m_lineStarts[line];
    qsizetype end = line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] : m_text.size();
    while (end > start && isLineBreak(m_text[end - 1])) {
        --end;
    }
    QString shown = QStringView(m_text).sliced(start, end - start).toString();
    // Each tab becomes four characters here, so positions in the returned string are not offsets
    // in the text; those have to come from lineStart().
    shown.replace(u'\t', QStringLiteral("    "));
    return shown;
}

qsizetype TextView::lineStart(qsizetype line) const
{
    if (line < 0) {
        return 0;
    }
    return line < m_lineStarts.size() ? m_lineStarts[line] : m_text.size();
}

qsizetype TextView::lineAt(qsizetype offset) const
{
    const auto after = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), offset);
    return std::max<qsizetype>(0, (after - m_lineStarts.cbegin()) - 1);
}

qsizetype TextView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void TextView::scrollToOffset(qsizetype offset)
{
    verticalScrollBar()->setValue(int(lineAt(offset)));
}

void TextView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.lineSpacing();
    const qsizetype first = verticalScrollBar()->value();
    // The two extra rows cover the fraction lost in the division and the shift by the top margin;
    // a height of 100 with 15-pixel lines gives 6 + 2 = 8.
    const int visible = viewport()->height() / lineHeight + 2;
    const int x = Margin - horizontalScrollBar()->value();
    int widest = m_widestLine;
    for (int row = 0; row < visible && first + row < m_lineStarts.size(); ++row) {
        const QString line = lineText(first + row);
        const int y = Margin + row * lineHeight + metrics.ascent();
        painter.drawText(x, y, line);
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    if (widest != m_widestLine) {
        m_widestLine = widest;
        updateScrollBars();
    }
}

void TextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TextView::updateScrollBars()
{
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    const int pageLines = std::max(1, viewport()->height() / lineHeight);
    const qsizetype lines = m_lineStarts.size();
    verticalScrollBar()->setPageStep(pageLines);
    // The last page stays full: 100 lines with 30 to a page scroll from 0 to 70. A scroll to an
    // offset in the last 30 lines therefore stops at 70 and does not bring its line to the top.
    verticalScrollBar()->setRange(0, int(std::max<qsizetype>(0, lines - pageLines)));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0,
                                    std::max(0, m_widestLine + 2 * Margin - viewport()->width()));
}

} // namespace Velmora::App
