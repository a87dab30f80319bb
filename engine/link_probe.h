#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace Velmora::Engine {

// The page-not-found phrases, in the order they are searched.
const QList<QString> &deadPagePhrases();

// The verdict on one fetched page: dead when the page text is empty or holds one of the phrases
// (letter case ignored, anywhere in the text); the HTTP status is not consulted.
struct Verdict {
    bool dead = false;
    int phrase = 0; // 1-based number of the phrase found, 0 for none
    bool emptyPage() const { return dead && phrase == 0; }
};

Verdict judgePage(QStringView pageText);

// What an HTTP status says of a link, for a check that consults it: 400 to 599 is an error,
// except 401, 403 and 429, with which the server refused the checker (a login, a bot wall, a
// rate limit) rather than lost the page.
enum class StatusMeaning { Fine, Error, Refusal };
StatusMeaning statusMeaning(int status);

} // namespace Velmora::Engine
