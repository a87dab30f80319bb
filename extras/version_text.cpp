/*
 * Joins the parts as plain decimals with no padding, so 10 stays "10" and 0 still shows.
 */
#include "extras/version_text.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Extras {

QString versionText(short major, short minor, short revision)
{
    return u"Ver. "_s + QString::number(major) + u'.' + QString::number(minor) + u'.' +
           QString::number(revision);
}

} // namespace Velmora::Extras
