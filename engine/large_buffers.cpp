/*
 * Allocates uninitialized Qt buffers and, on Linux, advises huge pages for them before handing
 * them out. The advice comes before the caller fills the buffer, since it is the first write that
 * faults pages in. Callers must write the contents before reading them.
 */
#include "engine/large_buffers.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include <cstdint>

namespace Velmora::Engine {
namespace {

constexpr qsizetype HugePage = 2 * 1024 * 1024;

void adviseHugePages([[maybe_unused]] void *data, [[maybe_unused]] qsizetype bytes)
{
#ifdef Q_OS_LINUX
    if (bytes < 2 * HugePage) {
        return;
    }
    // Rounds the start up and the end down, so the advice stays inside the buffer: 5 MiB at
    // address 3 MiB gives 4 to 8 MiB.
    const auto begin =
        (reinterpret_cast<std::uintptr_t>(data) + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(bytes)) &
                     ~std::uintptr_t(HugePage - 1);
    if (end > begin) {
        // Only advice: where the kernel has no huge pages the buffer works as before.
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
}

} // namespace

QByteArray uninitializedBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    adviseHugePages(bytes.data(), size);
    return bytes;
}

QString uninitializedText(qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    adviseHugePages(text.data(), size * qsizetype(sizeof(QChar)));
    return text;
}

} // namespace Velmora::Engine
