/*
 * Builds a fixed-size modal dialog whose positions are given in twips and converted for the
 * screen. The constructor sets up the frame first, then the rule, then the controls, and last
 * replaces the version text, which needs the label that buildControls() stores in m_version.
 * showModal() creates a window, runs it and deletes it, so no state is kept between openings.
 */
#include "extras/about_window.h"

#include "extras/links.h"
#include "extras/version_text.h"
#include "resources/pictures.h"
#include "ui/controls.h"
#include "ui/fixed_dialog.h"
#include "ui/fonts.h"
#include "ui/link_label.h"
#include "ui/twips.h"
#include "velmora_version.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Extras {
namespace {

// The designed client area, in twips.
constexpr int ClientWidth = 5280;
// At 96 dpi a pixel is 15 twips, so the client area is 352 by 250 pixels.
constexpr int ClientHeight = 3750;

const QString AuthorName = u"Velmora工房"_s;

} // namespace

AboutWindow::AboutWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"form4"_s);
    setWindowTitle(u"バージョン情報"_s);
    Ui::setUpFixedDialog(this, ClientWidth, ClientHeight);
    buildRule();
    buildControls();
    // The load step: the version of this build replaces the designed text.
    m_version->setText(versionText(VersionMajor, VersionMinor, VersionRevision));
    // The label was fitted to the designed text, so it is fitted again to the new one.
    m_version->adjustSize();
}

void AboutWindow::showModal(QWidget *parent)
{
    // exec() runs an event loop in which the parent may be destroyed along with this child; a
    // plain pointer would then dangle.
    QPointer<AboutWindow> window = new AboutWindow(parent);
    window->exec();
    delete window; // null when the parent took the window with it
}

void AboutWindow::buildControls()
{
    QPushButton *ok = Ui::addButton(this, u"cmdOK"_s, u"OK"_s, {3840, 840, 1380, 345});
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept); // Esc closes as well, by QDialog

    Ui::addFittedLabel(this, u"Label6"_s, u"2000.06.08"_s, 240, 120);

    QLabel *title = Ui::addFittedLabel(this, u"lblTitle"_s, u"Velmora"_s, 1320, 120);
    QFont titleFont = Ui::gothicFont(20.25);
    titleFont.setItalic(true);
    title->setFont(titleFont);
    QPalette black = title->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    title->setPalette(black);
    // The label was fitted before it got the larger italic font, so its size has to be worked out
    // again.
    title->adjustSize();

    auto *image = new QLabel(this);
    image->setObjectName(u"Image1"_s);
    image->setAccessibleName(u"Velmoraのアイコン"_s);
    image->setGeometry(Ui::twipRect(120, 360, 1065, 915, this));
    // Comes after setGeometry(), because the picture is rendered at the size the label has by now.
    image->setPixmap(
        Resources::renderPicture(Resources::ProgramIconPath, image->size(), devicePixelRatioF()));
    image->setScaledContents(true);

    m_version = Ui::addFittedLabel(this, u"lblv"_s, u"Ver 2.1.2"_s, 4080, 360);
    m_version->setAlignment(Qt::AlignRight | Qt::AlignTop);

    Ui::addFittedLabel(this, u"Label1"_s, u"BY"_s + QChar(0x3000) + AuthorName, 2040, 720);

    Ui::LinkLabel *download =
        Ui::addLinkLabel(this, u"Label3"_s, u"最新版はここから入手してください。"_s, 1350, 2520);
    connect(download, &Ui::LinkLabel::clicked, this, [this] { openDownloadPage(this); });
    Ui::LinkLabel *support = Ui::addLinkLabel(
        this, u"Label2"_s, u"サポート・要望はメールにて受け付けます。"_s, 1073, 2880);
    connect(support, &Ui::LinkLabel::clicked, this, [this] { openSupportMail(this); });
    // Starts the focus on OK; on a link label, Enter would open the link instead of closing the
    // window.
    ok->setFocus();
}

// An etched rule from (120, 1440) to (5160, 1440): a three-pixel line in the 3D highlight colour
// with a one-pixel line in the 3D dark shadow colour drawn over its middle.
void AboutWindow::buildRule()
{
    const int left = Ui::twipsToPixels(120, this);
    // The length is the difference of the two converted ends: 344 - 8 = 336 pixels at 96 dpi.
    const int length = Ui::twipsToPixels(5160, this) - left;
    const int middle = Ui::twipsToPixels(1440, this);
    const struct {
        const char16_t *name;
        QPalette::ColorRole role;
        int thickness;
    } lines[] = {{u"Line1", QPalette::Light, 3}, {u"Line2", QPalette::Shadow, 1}};
    // The order matters: a later sibling lies above an earlier one, so the thin dark line covers
    // the middle of the light one.
    for (const auto &line : lines) {
        auto *rule = new QWidget(this);
        rule->setObjectName(QString::fromUtf16(line.name));
        // Integer division centres both lines: with the middle at 96, the thick line starts at 96
        // - 1 = 95 and the thin one at 96 - 0.
        rule->setGeometry(left, middle - line.thickness / 2, length, line.thickness);
        rule->setAutoFillBackground(true);
        QPalette colours = rule->palette();
        // The automatic fill paints with the Window role, so the wanted colour is copied into that
        // role.
        colours.setColor(QPalette::Window, colours.color(line.role));
        rule->setPalette(colours);
    }
}

} // namespace Velmora::Extras
