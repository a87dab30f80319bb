#include "report/broken_link_window.h"

#include "ui/controls.h"
#include "ui/fixed_dialog.h"
#include "ui/fonts.h"
#include "ui/twips.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Report {
namespace {

const QString HeaderText = u"リンク切れアドレス"_s;
constexpr int ColumnWidthTwips = 10000;
constexpr int DesignedWidth = 6765;
constexpr int DesignedHeight = 4680;
// The summary sits below the buttons, across the width of the grid.
constexpr Ui::TwipRect SummaryPlace{240, 4560, 6255, 0};
constexpr int SummaryMargin = 120;

QTableWidgetItem *makeCell(const QString &text)
{
    // Selectable so the user can make a row current, never editable: the Delete key is the
    // only change the user can make.
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

BrokenLinkWindow::BrokenLinkWindow(QWidget *parent)
    : QWidget(parent, Ui::fixedWindowFlags(Qt::Window))
{
    setObjectName(u"Form8"_s);
    setWindowTitle(HeaderText);
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    loadStep();
}

void BrokenLinkWindow::buildControls()
{
    // The design's window size is used for the client area: with the frame taken off it, the
    // buttons at the bottom would be cut.
    Ui::setFixedClientSize(this, DesignedWidth, DesignedHeight);

    // Labels taller than one line wrap their text.
    const auto addLabel = [this](const QString &name, const QString &text,
                                 const Ui::TwipRect &place) {
        QLabel *label = Ui::addLabel(this, name, text, place);
        label->setWordWrap(place.height > 255);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFont(Ui::gothicFont(11.25));
    };
    addLabel(u"Label1"_s, u"次のタグのリンク切れが見つかりました。"_s, {240, 120, 4215, 255});

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(u"linkgire"_s);
    m_grid->setAccessibleName(HeaderText);
    m_grid->setGeometry(Ui::twipRect(240, 480, 6255, 2295, this));
    m_grid->setFont(Ui::dialogFont());
    m_grid->setColumnCount(1);
    setUpFixedHeaderRow();
    setUpEntryRows();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideNone);
    // Tab leaves the grid instead of walking its rows, so the buttons stay one key away.
    m_grid->setTabKeyNavigation(false);
    m_grid->installEventFilter(this);

    addLabel(u"Label2"_s, u"リンク切れを削除したファイルを保存しますか？"_s,
             {240, 3000, 4575, 255});
    addLabel(u"Label3"_s,
             u"まだ性能は良くないので、元のファイルに上書きすることはあまりお勧めできません。"_s,
             {480, 3360, 5535, 615});

    m_save = Ui::addButton(this, u"Command1"_s, u"保存する"_s, {1695, 4080, 1335, 375});
    m_save->setAutoDefault(true);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &BrokenLinkWindow::saveRequested);

    m_dontSave = Ui::addButton(this, u"Command2"_s, u"保存しない"_s, {3735, 4080, 1335, 375});
    m_dontSave->setAutoDefault(true);
    connect(m_dontSave, &QPushButton::clicked, this, &BrokenLinkWindow::declineRequested);

    setTabOrder(m_save, m_dontSave);
    setTabOrder(m_dontSave, m_grid);
}

void BrokenLinkWindow::setUpFixedHeaderRow()
{
    // Row 0 is the grid's fixed row: the view's header, which stays at the top while the entries
    // scroll, moves sideways with the column, and is never painted as a selected entry.
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->setHorizontalHeaderItem(0, new QTableWidgetItem);
}

void BrokenLinkWindow::setUpEntryRows()
{
    // Each entry row holds one line of the grid's font with a pixel of air above and below, and
    // the grid line under it, so the designed grid shows about eight entries.
    constexpr int airAboveAndBelow = 2;
    const int gridLine = m_grid->showGrid() ? 1 : 0;
    QHeaderView *rows = m_grid->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(QFontMetrics(m_grid->font()).height() + airAboveAndBelow +
                                gridLine);
}

void BrokenLinkWindow::loadStep()
{
    m_grid->setColumnWidth(0, Ui::twipsToPixels(ColumnWidthTwips, this));
    m_grid->setRowCount(0);
    setRow(0);
    setText(HeaderText);
}

int BrokenLinkWindow::Rows() const
{
    return m_grid->rowCount() + 1;
}

int BrokenLinkWindow::Row() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void BrokenLinkWindow::setRow(int row)
{
    if (row == 0) {
        // Set explicitly, no current index also keeps the view from making the first entry
        // current when the grid takes the focus by the Tab key.
        m_grid->clearSelection();
        m_grid->setCurrentIndex(QModelIndex());
    } else {
        m_grid->setCurrentCell(row - 1, 0);
    }
}

QTableWidgetItem *BrokenLinkWindow::cell(int row) const
{
    return row == 0 ? m_grid->horizontalHeaderItem(0) : m_grid->item(row - 1, 0);
}

QString BrokenLinkWindow::Text() const
{
    const QTableWidgetItem *item = cell(Row());
    return item ? item->text() : QString();
}

void BrokenLinkWindow::setText(const QString &text)
{
    if (QTableWidgetItem *item = cell(Row())) {
        item->setText(text);
    }
}

void BrokenLinkWindow::AddItem(const QString &tag)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    m_grid->setItem(row, 0, makeCell(tag));
}

void BrokenLinkWindow::setRowTip(int row, const QString &tip)
{
    if (QTableWidgetItem *item = row > 0 ? cell(row) : nullptr) {
        // Converted to markup of its own, so that no "<" of an error text is read as a tag.
        item->setToolTip(tip.isEmpty() ? QString() : Qt::convertFromPlainText(tip));
    }
}

QString BrokenLinkWindow::rowTip(int row) const
{
    const QTableWidgetItem *item = cell(row);
    return item ? item->toolTip() : QString();
}

void BrokenLinkWindow::setSummary(const QString &text)
{
    if (text.isEmpty()) {
        delete std::exchange(m_summary, nullptr);
        Ui::setFixedClientSize(this, DesignedWidth, DesignedHeight);
        return;
    }
    if (!m_summary) {
        m_summary = Ui::addLabel(this, u"Label4"_s, text, SummaryPlace);
        m_summary->setFont(Ui::dialogFont());
        m_summary->setWordWrap(true);
        m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_summary->show();
    }
    m_summary->setText(text);
    QRect place = Ui::twipRect(SummaryPlace, this);
    place.setHeight(m_summary->heightForWidth(place.width()));
    m_summary->setGeometry(place);
    const int bottom = SummaryPlace.top + Ui::pixelsToTwips(place.height(), this) + SummaryMargin;
    Ui::setFixedClientSize(this, DesignedWidth, std::max(DesignedHeight, bottom));
}

QString BrokenLinkWindow::summary() const
{
    return m_summary ? m_summary->text() : QString();
}

QStringList BrokenLinkWindow::entries(int firstRow) const
{
    QStringList rows;
    for (int row = std::max(firstRow, 1); row < Rows(); ++row) {
        rows.append(cell(row)->text());
    }
    return rows;
}

void BrokenLinkWindow::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_dontSave->setEnabled(!saving);
}

bool BrokenLinkWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The Delete key blanks the current cell whatever modifiers are held; the row stays.
    if (watched == m_grid &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (event->type() == QEvent::KeyPress) {
            setText(QString());
        }
        // Accepting the shortcut override keeps a shortcut on Delete elsewhere from taking it.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BrokenLinkWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter anywhere but on a button works the default button, as in a dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_save->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BrokenLinkWindow::closeEvent(QCloseEvent *event)
{
    if (m_saving) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        Q_EMIT closed();
    }
}

} // namespace Velmora::Report
