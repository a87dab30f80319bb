/*
 * Presents a TextView to assistive technology as read-only text, through a factory that Qt asks
 * for an interface when it needs one. It stores nothing of its own: each answer is worked out from
 * the view's text, line starts and scroll position. The scroll position doubles as the cursor, so
 * moving the cursor scrolls the view. Selections, character rectangles and hit tests get fixed
 * empty answers.
 */
#include "app/text_view_accessible.h"

#include "app/text_view.h"

#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace Velmora::App {
namespace {

// The name compared is the full one from the meta-object, namespaces included. A null result tells
// Qt that this factory does not handle the object, so that it can look further.
QAccessibleInterface *createForTextView(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(TextView::staticMetaObject.className())) {
        if (auto *view = qobject_cast<TextView *>(object)) {
            return new TextViewAccessible(view);
        }
    }
    return nullptr;
}

// Offsets are ints for assistive technology; a text beyond that is read as far as ints go.
int clampedOffset(qsizetype offset)
{
    return int(std::min<qsizetype>(offset, std::numeric_limits<int>::max()));
}

} // namespace

TextViewAccessible::TextViewAccessible(TextView *view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{}

void TextViewAccessible::install()
{
    // The constructor of every view calls this, but a function-local static is initialised once,
    // so the factory is registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(createForTextView);
        return true;
    }();
    Q_UNUSED(installed);
}

TextView *TextViewAccessible::view() const
{
    return static_cast<TextView *>(widget());
}

void *TextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) {
        // The cast matters because the class has two bases: the caller treats the void pointer as
        // a QAccessibleTextInterface, and a plain `this` would point at the wrong part of the
        // object.
        return static_cast<QAccessibleTextInterface *>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    return state;
}

QString TextViewAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) {
        // The whole file would be far too much at once: the screen reader reads it by lines.
        return view()->lineText(view()->firstVisibleLine());
    }
    return QAccessibleWidget::text(t);
}

void TextViewAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
}

int TextViewAccessible::selectionCount() const
{
    return 0;
}

void TextViewAccessible::addSelection(int, int) {}
void TextViewAccessible::removeSelection(int) {}
void TextViewAccessible::setSelection(int, int, int) {}

int TextViewAccessible::cursorPosition() const
{
    // This is the start of a display line, so it need not equal the position last set: setting one
    // in the middle of a line reads back as the start of the first visible line.
    return clampedOffset(view()->lineStart(view()->firstVisibleLine()));
}

void TextViewAccessible::setCursorPosition(int position)
{
    view()->scrollToOffset(position);
}

QString TextViewAccessible::text(int startOffset, int endOffset) const
{
    const QString &all = view()->text();
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, all.size());
    // The end is clamped against the clamped start, so a reversed range gives an empty string and
    // never a negative length.
    const qsizetype end = std::clamp<qsizetype>(endOffset, start, all.size());
    return all.mid(start, end - start);
}

QString TextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int *startOffset, int *endOffset) const
{
    if (boundaryType != QAccessible::LineBoundary) {
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
    // A line here is a display line and includes its line break: in "ab\r\ncd", offset 1 gives the
    // range 0 to 4. For the last line, lineStart(line + 1) is the size of the text, so the range
    // ends there.
    const qsizetype line = view()->lineAt(offset);
    *startOffset = clampedOffset(view()->lineStart(line));
    *endOffset = clampedOffset(view()->lineStart(line + 1));
    return text(*startOffset, *endOffset);
}

int TextViewAccessible::characterCount() const
{
    return clampedOffset(view()->text().size());
}

QRect TextViewAccessible::characterRect(int) const
{
    return {};
}

int TextViewAccessible::offsetAtPoint(const QPoint &) const
{
    // No character positions are worked out for points, and -1 stands for no offset.
    return -1;
}

void TextViewAccessible::scrollToSubstring(int startIndex, int)
{
    view()->scrollToOffset(startIndex);
}

QString TextViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

} // namespace Velmora::App
