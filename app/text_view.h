#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QString>

namespace Velmora::App {

// The read-only file view. It shows a text of any size as plain characters: it keeps only the
// starts of its display lines and draws the few that are on screen, so opening a file of a
// hundred megabytes costs one pass over it and no copy of its text.
class TextView final : public QAbstractScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextView)

public:
    explicit TextView(QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    qsizetype lineCount() const { return m_lineStarts.size(); }
    QString lineText(qsizetype line) const;
    // Where display line `line` starts in the text (the text's size past the last line), the
    // line that holds `offset`, and the first line on screen.
    qsizetype lineStart(qsizetype line) const;
    qsizetype lineAt(qsizetype offset) const;
    qsizetype firstVisibleLine() const;
    void scrollToOffset(qsizetype offset);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollBars();

    QString m_text;
    QList<qsizetype> m_lineStarts; // display lines: logical lines cut into pieces of bounded length
    int m_widestLine = 0;
};

} // namespace Velmora::App
