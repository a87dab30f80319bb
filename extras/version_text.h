#pragma once

#include <QString>

namespace Velmora::Extras {

// "Ver. " and the three numbers in decimal, parted by dots: 2, 1, 2 give "Ver. 2.1.2".
QString versionText(short major, short minor, short revision);

} // namespace Velmora::Extras
