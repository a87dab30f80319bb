/*
 * Loads Qt's Japanese translations and sets the default font; the static pointer keeps a later
 * call from installing a second translator, while a load that failed is tried again on the next
 * call.
 */
#include "ui/japanese_interface.h"

#include "ui/fonts.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Ui {

bool setUpJapaneseInterface()
{
    static QTranslator *installed = nullptr;
    if (!installed) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(translator)) {
            installed = translator;
        } else {
            delete translator;
        }
    }
    QApplication::setFont(dialogFont());
    return installed != nullptr;
}

} // namespace Velmora::Ui
