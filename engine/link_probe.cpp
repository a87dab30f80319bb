/*
 * Judges whether a link is dead by two independent routes: the text of the fetched page, or its
 * HTTP status. The text route searches a fixed phrase list and reports which entry matched.
 * Neither route calls the other, so combining them is up to the caller.
 */
#include "engine/link_probe.h"

#include "engine/text_buffer.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Engine {

const QList<QString> &deadPagePhrases()
{
    // Built once, on first use. Verdicts carry an entry's place in this list, so inserting or
    // reordering entries changes the numbers reported.
    static const QList<QString> phrases = {
        u"The requested URL could not be retrieved"_s,
        u"The page you requested was not found"_s,
        u"HTTP 404 - ファイル未検出"_s,
        u"それでもページが開けない場合は、 Internet Explorer の"_s,
        u"リクエストされましたファイルはサーバー内にはございません。"_s,
        u"お問い合わせのファイルが見つかりません"_s,
        u"検索中のページは現在、利用できません。"_s,
        u"If you feel that this is a configuration error "_s,
        u"The requested file does not exist"_s,
        u"The web page you were seeking does not exist on this server"_s,
        u"Maybe you should try searching"_s,
        u"あるいは、URLが間違っています。ご不明な点があれば"_s,
        u"ホームページを開設していないか一時的にクローズしている場合があります"_s,
        u"Sorry, but the page or file that you're looking for is not here"_s,
        u"There is an error with your selection"_s,
        u"We can't find your page"_s,
        u"Sorry dudes but the page your trying to get to doesn't exist"_s,
        u"The requested URL /index.shtml was not found on this server"_s,
    };
    return phrases;
}

Verdict judgePage(QStringView pageText)
{
    if (pageText.isEmpty()) {
        return {true, 0};
    }
    const QList<QString> &phrases = deadPagePhrases();
    // The first phrase in list order wins, even if a later one stands earlier in the text.
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        if (findIgnoringCase(pageText, phrases[i]) >= 0) {
            return {true, int(i + 1)};
        }
    }
    return {false, 0};
}

StatusMeaning statusMeaning(int status)
{
    // Must come before the range test below, which would count these three as errors. So 403 is a
    // refusal, 404 an error and 302 fine.
    if (status == 401 || status == 403 || status == 429) {
        return StatusMeaning::Refusal;
    }
    return status >= 400 && status <= 599 ? StatusMeaning::Error : StatusMeaning::Fine;
}

} // namespace Velmora::Engine
