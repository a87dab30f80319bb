/*
 * Builds fonts from lists of family names in order of preference: Qt takes the first one
 * installed, and a generic family ends each list as the last resort.
 */
#include "ui/fonts.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Ui {
namespace {

QFont fontWithFamilies(const QStringList &families, double points)
{
    QFont font;
    font.setFamilies(families);
    // The floating-point setter keeps fractional sizes such as 11.25.
    font.setPointSizeF(points);
    return font;
}

} // namespace

QFont gothicFont(double points)
{
    return fontWithFamilies({u"ＭＳ Ｐゴシック"_s, u"MS PGothic"_s, u"IPAPGothic"_s,
                             u"Noto Sans CJK JP"_s, u"IPAGothic"_s, u"sans-serif"_s},
                            points);
}

QFont minchoFont(double points)
{
    return fontWithFamilies({u"ＭＳ 明朝"_s, u"MS Mincho"_s, u"IPAMincho"_s, u"Noto Serif CJK JP"_s,
                             u"IPAPMincho"_s, u"serif"_s},
                            points);
}

QFont dialogFont()
{
    return gothicFont(9);
}

QFont textBoxFont()
{
    return gothicFont(11.25);
}

} // namespace Velmora::Ui
