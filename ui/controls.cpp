/*
 * Creates the standard controls of a window as children of the given parent, which owns them
 * through Qt. Each function names its control, converts the twips relative to the parent and
 * returns the control for further setup. Buttons, boxes and plain labels take a full rectangle,
 * while fitted labels and links take a corner and size themselves.
 */
#include "ui/controls.h"

#include "ui/fonts.h"
#include "ui/link_label.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Ui {
namespace {

// Returns the pointer with its own type, so that creating and naming a control fit in one
// expression.
template<typename Control>
Control *named(Control *control, const QString &name)
{
    control->setObjectName(name);
    return control;
}

// A caption as a screen reader should say it: the access key is announced on its own, so its
// mark goes, and with it the "(&K)" that Japanese captions add for it.
QString spokenCaption(const QString &text)
{
    static const QRegularExpression keyInParentheses(u"\\(&[^&]\\)$"_s);
    QString spoken = text;
    spoken.remove(keyInParentheses);
    // The pairs are set aside first, since removing single marks would take them too: "&Find &&
    // Replace" becomes "Find & Replace".
    spoken.replace(u"&&"_s, u"\x01"_s).remove(u'&').replace(u'\x01', u'&');
    return spoken;
}

QPoint twipPoint(int left, int top, const QWidget *widget)
{
    return twipRect(left, top, 0, 0, widget).topLeft();
}

} // namespace

QPushButton *addButton(QWidget *parent, const QString &name, const QString &text,
                       const TwipRect &place)
{
    auto *button = named(new QPushButton(text, parent), name);
    button->setGeometry(twipRect(place, parent));
    return button;
}

QLabel *addLabel(QWidget *parent, const QString &name, const QString &text, const TwipRect &place)
{
    auto *label = named(new QLabel(parent), name);
    // QLabel's default format guesses from the text whether it is markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(twipRect(place, parent));
    return label;
}

QLabel *addFittedLabel(QWidget *parent, const QString &name, const QString &text, int left, int top)
{
    auto *label = named(new QLabel(parent), name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->move(twipPoint(left, top, parent));
    // Measures the text and font set so far; changing either later needs another adjustSize().
    label->adjustSize();
    return label;
}

LinkLabel *addLinkLabel(QWidget *parent, const QString &name, const QString &text, int left,
                        int top)
{
    auto *link = named(new LinkLabel(text, parent), name);
    link->move(twipPoint(left, top, parent));
    link->adjustSize();
    return link;
}

QCheckBox *addCheckBox(QWidget *parent, const QString &name, const QString &text,
                       const TwipRect &place)
{
    auto *box = named(new QCheckBox(text, parent), name);
    // The visible caption keeps its mark, which Qt needs for the access key.
    box->setAccessibleName(spokenCaption(text));
    box->setGeometry(twipRect(place, parent));
    return box;
}

QLineEdit *addTextBox(QWidget *parent, const QString &name, const TwipRect &place)
{
    auto *box = named(new QLineEdit(parent), name);
    box->setFont(textBoxFont());
    box->setGeometry(twipRect(place, parent));
    return box;
}

} // namespace Velmora::Ui
