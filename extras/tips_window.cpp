#include "extras/tips_window.h"

#include "engine/program_folder.h"
#include "extras/about_window.h"
#include "extras/links.h"
#include "extras/tip_lines.h"
#include "resources/pictures.h"
#include "settings/settings_store.h"
#include "ui/controls.h"
#include "ui/fixed_dialog.h"
#include "ui/link_label.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Extras {
namespace {

// The designed client area, in twips.
constexpr int ClientWidth = 5415;
constexpr int ClientHeight = 2940;

void makeWhite(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, Qt::white);
    widget->setPalette(colours);
}

} // namespace

QString missingTipsFileText()
{
    const QString lineBreak = u"\n"_s;
    return u"ﾌｧｲﾙ "_s + TipsFileName + u" が見つかりませんでした。 "_s + lineBreak + lineBreak +
           u"「メモ帳」を使用して、1 行に 1 つのﾜﾝﾎﾟｲﾝﾄという形式でﾃｷｽﾄ ﾌｧｲﾙを作成し、"_s +
           TipsFileName + u" という名前で保存してください。 "_s +
           u"その後、そのﾌｧｲﾙをｱﾌﾟﾘｹｰｼｮﾝと同じﾌｫﾙﾀﾞに保存してください。"_s;
}

TipsWindow::TipsWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmTip"_s);
    setWindowTitle(u"ワンポイント"_s);
    Ui::setUpFixedDialog(this, ClientWidth, ClientHeight);
    buildPicture();
    buildControls();
    load();
}

void TipsWindow::showModal(QWidget *parent)
{
    QPointer<TipsWindow> window = new TipsWindow(parent);
    window->exec();
    delete window; // null when the parent took the window with it
}

void TipsWindow::load()
{
    // Ticking the box is a change of it, so its handler stores "1".
    m_startupBox->setChecked(true);
    m_random.seed(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    if (!LoadTips(Engine::shippedFilePath(TipsFileName))) {
        m_tipText->setText(missingTipsFileText());
    }
}

bool TipsWindow::LoadTips(const QString &path)
{
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    if (!info.isFile() || info.isHidden()) {
        return false;
    }
    // A file that is there but cannot be read (no access rights) gives no tips rather than
    // claiming that the file is missing.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        m_tipLines.append(readTipLines(file.readAll()));
    }
    PickRandomTip();
    return true;
}

void TipsWindow::DisplayCurrentTip()
{
    if (m_tipIndex >= 1 && m_tipIndex <= m_tipLines.size()) {
        m_tipText->setText(m_tipLines.at(m_tipIndex - 1));
    }
}

void TipsWindow::PickRandomTip()
{
    const double drawn = std::floor(double(nextUnitFloat()) * double(m_tipLines.size()) + 1.0);
    m_tipIndex = static_cast<qint32>(drawn);
    DisplayCurrentTip();
}

// Uniform in [0, 1) in single precision: 24 random bits are exactly a float's precision, so the
// result can never round up to 1.
float TipsWindow::nextUnitFloat()
{
    return static_cast<float>(m_random.generate() >> 8) * 0x1p-24f;
}

void TipsWindow::buildPicture()
{
    auto *picture = new QWidget(this);
    picture->setObjectName(u"Picture1"_s);
    picture->setGeometry(Ui::twipRect(120, 120, 3735, 2475, this));
    makeWhite(picture);

    auto *bulb = new QLabel(picture);
    bulb->setObjectName(u"bulb"_s);
    bulb->setAccessibleName(u"電球"_s);
    const QSize bulbSize(Ui::twipsToPixels(480, this),
                         Ui::twipsToPixels(480, this)); // 32 x 32 at 96 dpi
    bulb->setGeometry(QRect(QPoint(0, 0), bulbSize));
    bulb->setPixmap(
        Resources::renderPicture(Resources::LightBulbPath, bulbSize, devicePixelRatioF()));

    QLabel *heading =
        Ui::addLabel(picture, u"Label1"_s, u"便利な使い方..."_s, {540, 180, 2655, 255});
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    makeWhite(heading);

    // A tip is file text: the label shows it as plain text, never as markup.
    m_tipText = Ui::addLabel(picture, u"lblTipText"_s, QString(), {180, 720, 3255, 1635});
    m_tipText->setWordWrap(true);
    m_tipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    makeWhite(m_tipText);
}

void TipsWindow::buildControls()
{
    // The buttons stand in one column.
    const auto addButton = [this](const QString &name, const QString &text, int top) {
        return Ui::addButton(this, name, text, {4080, top, 1215, 375});
    };
    QPushButton *ok = addButton(u"cmdOK"_s, u"OK"_s, 120);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept); // Esc closes as well, by QDialog
    // The access keys are announced on their own, so the spoken names leave out their marks.
    QPushButton *next = addButton(u"cmdNextTip"_s, u"次を表示(&N)"_s, 600);
    next->setAccessibleName(u"次を表示"_s);
    connect(next, &QPushButton::clicked, this, &TipsWindow::PickRandomTip);
    connect(addButton(u"Command1"_s, u"ﾊﾞｰｼﾞｮﾝ情報"_s, 1200), &QPushButton::clicked, this,
            &TipsWindow::openAboutWindow);

    Ui::LinkLabel *download = Ui::addLinkLabel(this, u"Label3"_s, u"最新版"_s, 4410, 2280);
    connect(download, &Ui::LinkLabel::clicked, this, [this] { openDownloadPage(this); });

    m_startupBox = new QCheckBox(u"起動時にﾜﾝﾎﾟｲﾝﾄを表示する(&S)"_s, this);
    m_startupBox->setObjectName(u"chkLoadTipsAtStartup"_s);
    m_startupBox->setAccessibleName(u"起動時にﾜﾝﾎﾟｲﾝﾄを表示する"_s);
    m_startupBox->setGeometry(Ui::twipRect(120, 2640, 3255, 315, this));
    // Only the stored setting follows the box: the program-wide switch and the menu check mark
    // keep their values until the next start.
    connect(m_startupBox, &QCheckBox::toggled, this, [](bool ticked) {
        Settings::writeSetting(Settings::OptionsSection, Settings::ShowTipsKey,
                               ticked ? u"1"_s : u"0"_s);
    });

    Ui::LinkLabel *support = Ui::addLinkLabel(this, u"Label2"_s, u"サポート・要望"_s, 4140, 2640);
    connect(support, &Ui::LinkLabel::clicked, this, [this] { openSupportMail(this); });

    ok->setFocus();
}

// The tips window closes for good; the about window opens over the tips window's own parent.
void TipsWindow::openAboutWindow()
{
    QWidget *owner = parentWidget();
    accept();
    AboutWindow::showModal(owner);
}

} // namespace Velmora::Extras
