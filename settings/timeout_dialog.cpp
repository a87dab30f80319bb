/*
 * Builds the timeout window, fills it from the fetch component and the program state, and writes
 * the values back on OK. open() keeps at most one window through a file-wide pointer that empties
 * itself when the window is destroyed. The constructor creates the controls first and then fills
 * them. On OK, confirm() has the text read by readTimeoutEntry() and touches the stored values
 * only if that succeeds.
 */
#include "settings/timeout_dialog.h"

#include "engine/web_fetch.h"
#include "settings/program_state.h"
#include "settings/settings_store.h"
#include "settings/timeout_entry.h"
#include "ui/controls.h"
#include "ui/fixed_dialog.h"
#include "ui/fonts.h"
#include "ui/prompter.h"
#include "ui/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Settings {
namespace {

// Does not own the window. It turns null when the window is deleted, by closing or by its parent,
// and the next open() then builds a new one.
QPointer<TimeoutDialog> openWindow;

// The parallel-fetch row sits below the time-out row; the buttons move down by one row and the
// window grows by as much, so every other control keeps its designed place.
constexpr int ExtraRow = 420;

// The parts are joined by ideographic spaces and not line breaks, since the label wraps the text
// itself.
QString explanation()
{
    return u"例えば\"http://www.example.com/index.html\"に接続しようとします。"_s + QChar(0x3000) +
           u"しかし、いろいろな条件で接続できない場合があります。"_s + QChar(0x3000) +
           u"その時にどのくらいの時間でそのリンクへの接続は不可と判定するかの時間のことです。"
           u"目安は90秒です。"_s;
}

} // namespace

TimeoutDialog::TimeoutDialog(Engine::WebFetch &inet, QWidget *parent)
    : QDialog(parent, Ui::fixedWindowFlags())
    , m_webFetch(&inet)
{
    setObjectName(u"Form2"_s);
    setWindowTitle(u"タイムアウトの設定"_s);
    // The designed sizes assume the 9-point Japanese gothic that the window's texts are set in.
    setFont(Ui::dialogFont());
    // Closing has to destroy the window, not just hide it; otherwise open() would show it again
    // with unconfirmed text.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    Ui::setFixedClientSize(this, 4575, 2805 + ExtraRow);
    buildControls();

    // The boxes exist only after buildControls(). It has also set the count's range by then, so
    // setValue() limits a count outside that range.
    m_timeoutBox->setText(QString::number(inet.RequestTimeout()));
    m_parallelFetchesBox->setValue(programState().parallelFetches);
}

TimeoutDialog::~TimeoutDialog() = default;

void TimeoutDialog::buildControls()
{
    Ui::addLabel(this, u"Label1"_s, u"タイムアウトとは・・・"_s, {120, 240, 4335, 255});
    QLabel *text = Ui::addLabel(this, u"Label2"_s, explanation(), {240, 480, 4215, 975});
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel *caption =
        Ui::addLabel(this, u"Label3"_s, u"タイムアウトの時間"_s, {975, 1710, 1455, 180});
    // Fits the caption to its text in the current font; the designed width and height are only a
    // starting point.
    caption->adjustSize();

    m_timeoutBox = Ui::addTextBox(this, u"Text1"_s, {2595, 1635, 735, 330});
    caption->setBuddy(m_timeoutBox);
    Ui::addLabel(this, u"Label4"_s, u"秒"_s, {3345, 1680, 255, 255});

    QLabel *parallelCaption =
        Ui::addLabel(this, u"Label5"_s, u"同時接続数"_s, {975, 1710 + ExtraRow, 1455, 180});
    parallelCaption->adjustSize();
    m_parallelFetchesBox = new QSpinBox(this);
    m_parallelFetchesBox->setObjectName(u"Text2"_s);
    m_parallelFetchesBox->setFont(Ui::textBoxFont());
    m_parallelFetchesBox->setRange(MinParallelFetches, MaxParallelFetches);
    // The designed top of the time-out box plus one row: 1635 + 420 = 2055.
    m_parallelFetchesBox->setGeometry(Ui::twipRect(2595, 1635 + ExtraRow, 735, 330, this));
    parallelCaption->setBuddy(m_parallelFetchesBox);

    QPushButton *ok =
        Ui::addButton(this, u"Command1"_s, u"OK"_s, {420, 2280 + ExtraRow, 1095, 375});
    // Makes Return in one of the boxes press OK.
    ok->setDefault(true);
    QPushButton *cancel =
        Ui::addButton(this, u"Command2"_s, u"キャンセル"_s, {1740, 2280 + ExtraRow, 1095, 375});
    QPushButton *help =
        Ui::addButton(this, u"Command3"_s, u"ヘルプ"_s, {3060, 2280 + ExtraRow, 1095, 375});

    // OK is connected to confirm() alone, and nothing there closes the window, so it can be
    // pressed repeatedly.
    connect(ok, &QPushButton::clicked, this, &TimeoutDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &TimeoutDialog::close);
    connect(help, &QPushButton::clicked, this, &TimeoutDialog::helpRequested);
}

TimeoutDialog *TimeoutDialog::open(Engine::WebFetch &inet, QWidget *parent)
{
    // While a window is open, both arguments are ignored: it keeps the fetch component and parent
    // it was created with. showNormal() also restores it if it was minimized.
    if (openWindow) {
        openWindow->showNormal();
        openWindow->raise();
        openWindow->activateWindow();
        return openWindow;
    }
    openWindow = new TimeoutDialog(inet, parent);
    openWindow->show();
    return openWindow;
}

TimeoutDialog *TimeoutDialog::instance()
{
    return openWindow;
}

// Applies both entries at once, or, when the time-out cannot be used, neither: the user is told
// why and the values in force stay.
void TimeoutDialog::confirm()
{
    // The pointer is null once the fetch component has been destroyed; OK then does nothing, not
    // even for the count.
    if (!m_webFetch) {
        return;
    }
    const TimeoutEntry entry = readTimeoutEntry(m_timeoutBox->text());
    if (entry.problem != TimeoutEntry::Problem::None) {
        // The raw text is passed on, so the message quotes what the user typed and not its
        // converted form.
        Ui::prompter().tell(this, timeoutEntryMessage(entry.problem, m_timeoutBox->text(),
                                                      m_webFetch->RequestTimeout()));
        return;
    }
    m_webFetch->setRequestTimeout(entry.seconds);
    // The running program takes the count from this state, while the next line stores it in the
    // settings; the time-out is not stored.
    programState().parallelFetches = m_parallelFetchesBox->value();
    writeParallelFetches(m_parallelFetchesBox->value());
}

} // namespace Velmora::Settings
