/*
 * Turns an errno value into a fixed Japanese sentence, or into an empty string that tells the
 * caller to use other words.
 */
#include "engine/failure_words.h"

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {

QString japaneseSystemReason(int systemError)
{
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:
        return u"そのようなファイルやフォルダはありません。"_s;
    case EACCES:
    case EPERM:
        return u"アクセスする権限がありません。"_s;
    case ENOSPC:
        return u"ディスクの空き容量が足りません。"_s;
#ifdef EDQUOT
    // Guarded because not every platform defines this value.
    case EDQUOT:
        return u"ディスクの使用量の上限を超えました。"_s;
#endif
    case EISDIR:
        return u"フォルダです。"_s;
    case EROFS:
        return u"読み取り専用のファイルシステムです。"_s;
    case EFBIG:
        return u"ファイルが大きすぎます。"_s;
    default:
        return {};
    }
}

} // namespace Velmora::Engine
