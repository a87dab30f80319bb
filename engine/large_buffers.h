#pragma once

#include <QByteArray>
#include <QString>

namespace Velmora::Engine {

// Buffers for whole files. A file of many megabytes is filled page by page, and asking the kernel
// for huge pages over such a buffer saves most of the page faults that otherwise cost more than
// the copying itself.
QByteArray uninitializedBytes(qsizetype size);
QString uninitializedText(qsizetype size);

} // namespace Velmora::Engine
