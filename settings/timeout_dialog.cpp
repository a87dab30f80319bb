#include "settings/timeout_dialog.h"

#include "engine/web_fetch.h"
#include "settings/program_state.h"
#include "settings/settings_store.h"
#include "settings/timeout_entry.h"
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

QPointer<TimeoutDialog> openWindow;

// The parallel-fetch row sits below the time-out row; the buttons move down by one row and the
// window grows by as much, so every other control keeps its designed place.
constexpr int ExtraRow = 420;

QString explanation()
{
    return u"例えば\"http://www.example.com/index.html\"に接続しようとします。"_s + QChar(0x3000) +
           u"しかし、いろいろな条件で接続できない場合があります。"_s + QChar(0x3000) +
           u"その時にどのくらいの時間でそのリンクへの接続は不可と判定するかの時間のことです。"
           u"目安は90秒です。"_s;
}

QLabel *addLabel(QWidget *parent, const QString &name, const QString &text, const QRect &place)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

QPushButton *addButton(QWidget *parent, const QString &name, const QString &text,
                       const QRect &place)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

} // namespace

TimeoutDialog::TimeoutDialog(Engine::WebFetch &inet, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_inet(&inet)
{
    setObjectName(u"Form2"_s);
    setWindowTitle(u"タイムアウトの設定"_s);
    // The designed sizes assume the 9-point Japanese gothic that the window's texts are set in.
    setFont(Ui::gothicFont(9));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(QSize(Ui::twipsToPixels(4575, this), Ui::twipsToPixels(2805 + ExtraRow, this)));
    buildControls();

    m_timeout->setText(QString::number(inet.RequestTimeout()));
    m_parallelFetches->setValue(programState().parallelFetches);
}

TimeoutDialog::~TimeoutDialog() = default;

void TimeoutDialog::buildControls()
{
    addLabel(this, u"Label1"_s, u"タイムアウトとは・・・"_s,
             Ui::twipRect(120, 240, 4335, 255, this));
    QLabel *text =
        addLabel(this, u"Label2"_s, explanation(), Ui::twipRect(240, 480, 4215, 975, this));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel *caption = addLabel(this, u"Label3"_s, u"タイムアウトの時間"_s,
                               Ui::twipRect(975, 1710, 1455, 180, this));
    caption->adjustSize();

    m_timeout = new QLineEdit(this);
    m_timeout->setObjectName(u"Text1"_s);
    m_timeout->setFont(Ui::gothicFont(11.25));
    m_timeout->setGeometry(Ui::twipRect(2595, 1635, 735, 330, this));
    caption->setBuddy(m_timeout);
    addLabel(this, u"Label4"_s, u"秒"_s, Ui::twipRect(3345, 1680, 255, 255, this));

    QLabel *parallelCaption = addLabel(this, u"Label5"_s, u"同時接続数"_s,
                                       Ui::twipRect(975, 1710 + ExtraRow, 1455, 180, this));
    parallelCaption->adjustSize();
    m_parallelFetches = new QSpinBox(this);
    m_parallelFetches->setObjectName(u"Text2"_s);
    m_parallelFetches->setFont(Ui::gothicFont(11.25));
    m_parallelFetches->setRange(MinParallelFetches, MaxParallelFetches);
    m_parallelFetches->setGeometry(Ui::twipRect(2595, 1635 + ExtraRow, 735, 330, this));
    parallelCaption->setBuddy(m_parallelFetches);

    QPushButton *ok = addButton(this, u"Command1"_s, u"OK"_s,
                                Ui::twipRect(420, 2280 + ExtraRow, 1095, 375, this));
    ok->setDefault(true);
    QPushButton *cancel = addButton(this, u"Command2"_s, u"キャンセル"_s,
                                    Ui::twipRect(1740, 2280 + ExtraRow, 1095, 375, this));
    QPushButton *help = addButton(this, u"Command3"_s, u"ヘルプ"_s,
                                  Ui::twipRect(3060, 2280 + ExtraRow, 1095, 375, this));

    connect(ok, &QPushButton::clicked, this, &TimeoutDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &TimeoutDialog::close);
    connect(help, &QPushButton::clicked, this, &TimeoutDialog::helpRequested);
}

TimeoutDialog *TimeoutDialog::open(Engine::WebFetch &inet, QWidget *parent)
{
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
    if (!m_inet) {
        return;
    }
    const TimeoutEntry entry = readTimeoutEntry(m_timeout->text());
    if (entry.problem != TimeoutEntry::Problem::None) {
        Ui::prompter().tell(
            this, timeoutEntryMessage(entry.problem, m_timeout->text(), m_inet->RequestTimeout()));
        return;
    }
    m_inet->setRequestTimeout(entry.seconds);
    programState().parallelFetches = m_parallelFetches->value();
    writeParallelFetches(m_parallelFetches->value());
}

} // namespace Velmora::Settings
