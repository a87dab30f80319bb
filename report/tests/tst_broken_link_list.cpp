/*
 * Drives the broken-link list and its window as real widgets, with key presses, button clicks and
 * the close box. Each test starts from a fresh main widget, document and list, feeds tags in
 * through append(), and reads the outcome from the window's own accessors or from the grid and
 * buttons found by object name. Two row numberings meet here: the window counts the header as row
 * 0, so its first entry is row 1, while the QTableWidget holds that entry in its row 0. Old
 * windows are followed through a QPointer, because a discarded window may outlive the call that
 * discards it.
 */
#include "engine/html_document.h"
#include "report/broken_link_list.h"
#include "report/broken_link_window.h"
#include "testsupport/gui/scripted_prompter.h"
#include "ui/twips.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using Velmora::Engine::HtmlDocument;
using Velmora::Report::BrokenLinkList;
using Velmora::Report::BrokenLinkWindow;

namespace {

// Expected in three places: the window title, the text of row 0 and the grid's horizontal header.
const QString Header = u"リンク切れアドレス"_s;
const QString TagA = u"<a href=\"http://a.example/\">"_s;
const QString TagB = u"<a href=\"http://b.example/\">"_s;
const QString TagC = u"<a href=\"http://c.example/\">"_s;

// Finds the grid by its object name, so renaming that widget makes the tests fail on a null
// pointer. A null window gives null.
QTableWidget *gridOf(BrokenLinkWindow *window)
{
    return window ? window->findChild<QTableWidget *>(u"linkgire"_s) : nullptr;
}

// Command1 is the save button and Command2 the one that declines.
QPushButton *buttonOf(BrokenLinkWindow *window, const QString &name)
{
    return window ? window->findChild<QPushButton *>(name) : nullptr;
}

} // namespace

class BrokenLinkListTest final : public QObject {
    Q_OBJECT

private:
    // Parent of the list window, and the window that competes with it for activation.
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<HtmlDocument> m_document;
    std::unique_ptr<BrokenLinkList> m_list;
    // Records the titles of the dialogs that were asked for, which lets a test prove that a dialog
    // was or was not opened.
    std::unique_ptr<Velmora::TestSupport::ScriptedPrompter> m_prompter;

private Q_SLOTS:
    // The prompter is in place before anything that could open a dialog. The main widget is shown
    // because the focus tests need a second visible window to activate.
    void init()
    {
        m_prompter = std::make_unique<Velmora::TestSupport::ScriptedPrompter>();
        m_main = std::make_unique<QWidget>();
        m_main->setObjectName(u"Form1"_s);
        m_main->show();
        m_document = std::make_unique<HtmlDocument>();
        m_list = std::make_unique<BrokenLinkList>(*m_document, m_main.get());
    }

    // The list goes before the widget and the document it was built from, and the prompter goes
    // last. Deleting the main widget also deletes a list window still parented to it.
    void cleanup()
    {
        m_list.reset();
        m_main.reset();
        m_document.reset();
        m_prompter.reset();
    }

    // No window exists until prepare() is called. Rows() is 1 for an empty list, since the header
    // counts as a row.
    void prepareGivesAHiddenHeaderOnlyList()
    {
        QVERIFY(!m_list->window());
        m_list->prepare();
        BrokenLinkWindow *window = m_list->window();
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        QCOMPARE(window->objectName(), u"Form8"_s);
        QCOMPARE(window->windowTitle(), Header);
        QCOMPARE(window->Rows(), 1);
        QCOMPARE(window->Row(), 0);
        QCOMPARE(window->Text(), Header);
        QVERIFY(window->entries().isEmpty());
    }

    void windowLayout()
    {
        m_list->prepare();
        BrokenLinkWindow *window = m_list->window();
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags.testFlag(Qt::Window));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->parentWidget(), m_main.get());

        QTableWidget *grid = gridOf(window);
        QVERIFY(grid);
        QCOMPARE(grid->columnCount(), 1);
        // A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel: the column is about 667
        // pixels wide and the grid, at 6255 twips, 417. A long tag is therefore reached by
        // scrolling sideways.
        QCOMPARE(grid->columnWidth(0), Velmora::Ui::twipsToPixels(10000, window));
        QVERIFY(grid->columnWidth(0) > grid->width());
        QCOMPARE(grid->geometry(), Velmora::Ui::twipRect(240, 480, 6255, 2295, window));

        const QList<std::pair<QString, QString>> labels = {
            {u"Label1"_s, u"次のタグのリンク切れが見つかりました。"_s},
            {u"Label2"_s, u"リンク切れを削除したファイルを保存しますか？"_s},
            {u"Label3"_s,
             u"まだ性能は良くないので、元のファイルに上書きすることはあまりお勧めできません。"_s}};
        for (const auto &[name, text] : labels) {
            auto *label = window->findChild<QLabel *>(name);
            QVERIFY2(label, qPrintable(name));
            QCOMPARE(label->text(), text);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // value(0) gives an empty string when no family is set, so a missing font fails the
            // comparison instead of reading past the list.
            QCOMPARE(label->font().families().value(0), u"ＭＳ Ｐゴシック"_s);
            QCOMPARE(label->font().pointSizeF(), 11.25);
        }
        QCOMPARE(buttonOf(window, u"Command1"_s)->text(), u"保存する"_s);
        QVERIFY(buttonOf(window, u"Command1"_s)->isDefault());
        QCOMPARE(buttonOf(window, u"Command2"_s)->text(), u"保存しない"_s);
    }

    // Row 0 is the grid's fixed row: scrolled to the last of 20 entries, the header is still at
    // the top, as the header, and nothing of it is selected.
    void headerStaysAtTheTopWhenScrolledToTheEnd()
    {
        for (int i = 1; i <= 20; ++i) {
            m_list->append(u"<a href=\"http://%1.example/\">"_s.arg(i));
        }
        m_list->show();
        BrokenLinkWindow *window = m_list->window();
        QTableWidget *grid = gridOf(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        grid->scrollToBottom();

        const QHeaderView *header = grid->horizontalHeader();
        QVERIFY(header->isVisible());
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), Header);
        // The header begins right inside the frame, and the next check has the viewport begin
        // right below it, so scrolling the entries cannot move the header.
        QCOMPARE(header->mapTo(grid, QPoint(0, 0)).y(), grid->frameWidth());
        QCOMPARE(grid->viewport()->mapTo(grid, QPoint(0, 0)).y(),
                 grid->frameWidth() + header->height());
        // A negative position means that the first entry has scrolled out above the viewport,
        // which shows that scrolling really took place.
        QVERIFY(grid->rowViewportPosition(0) < 0);
        const int last = grid->rowCount() - 1;
        // The lower edge of the last entry must lie within the viewport, so it is not cut off.
        QVERIFY(grid->rowViewportPosition(last) + grid->rowHeight(last) <=
                grid->viewport()->height());
        QCOMPARE(window->Rows(), 21);
        QCOMPARE(window->entries().last(), u"<a href=\"http://20.example/\">"_s);

        // The load step leaves the header current, and the header is no selected entry.
        QCOMPARE(window->Row(), 0);
        // Row 0 is no item of the grid, so a current header shows up as an invalid current index
        // and an empty selection.
        QVERIFY(grid->selectionModel()->selectedIndexes().isEmpty());
        QVERIFY(!grid->currentIndex().isValid());
    }

    // Rows as tall as the 9-point font needs: the designed grid shows about eight entries, and
    // no entry's text is cut at the top or the bottom.
    void designedGridShowsAboutEightEntries()
    {
        for (int i = 1; i <= 20; ++i) {
            m_list->append(TagA);
        }
        m_list->show();
        QTableWidget *grid = gridOf(m_list->window());
        QVERIFY(QTest::qWaitForWindowExposed(m_list->window()));
        const int rowHeight = grid->rowHeight(0);
        const int shown = grid->viewport()->height() / rowHeight;
        // Whole rows are counted by integer division, with one row of leeway on either side of
        // eight for font differences.
        QVERIFY2(shown >= 7 && shown <= 9, qPrintable(u"%1 entries shown"_s.arg(shown)));
        // The grid line takes one pixel of the row height, and what remains must still hold the
        // font's full height.
        const int gridLine = grid->showGrid() ? 1 : 0;
        QVERIFY(rowHeight - gridLine >= QFontMetrics(grid->font()).height());
        QCOMPARE(grid->font().pointSizeF(), 9.0);
        QCOMPARE(grid->horizontalHeader()->font().pointSizeF(), 9.0);
    }

    // append() makes the window itself when prepare() was not called, but does not show it. The
    // header stays current.
    void appendWhileAbsentCreatesAHiddenWindow()
    {
        m_list->append(TagA);
        BrokenLinkWindow *window = m_list->window();
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        QCOMPARE(window->Rows(), 2);
        QCOMPARE(window->entries(), QStringList{TagA});
        QCOMPARE(window->Row(), 0);
        QCOMPARE(window->Text(), Header);
    }

    // Adding a row leaves the current one alone: row 1 still reads TagA after TagB has been added
    // below it.
    void appendKeepsTheCurrentCell()
    {
        m_list->prepare();
        m_list->append(TagA);
        m_list->window()->setRow(1);
        m_list->append(TagB);
        QCOMPARE(m_list->window()->Row(), 1);
        QCOMPARE(m_list->window()->Text(), TagA);
    }

    void showMakesItVisibleWithTheFocus()
    {
        m_list->prepare();
        m_list->append(TagA);
        m_list->show();
        BrokenLinkWindow *window = m_list->window();
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        // Activation is reported by the window system through the event loop, so it is polled for
        // rather than checked at once.
        QTRY_VERIFY(window->isActiveWindow());
        QTRY_VERIFY(QApplication::focusWidget() &&
                    window->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(m_main->isVisible());

        // A later run's finish brings the window, still shown, back to the front.
        m_main->activateWindow();
        QTRY_VERIFY(m_main->isActiveWindow());
        m_list->show();
        QTRY_VERIFY(window->isActiveWindow());
    }

    void showWhileAbsentCreatesTheHeaderOnlyList()
    {
        m_list->show();
        QVERIFY(m_list->window());
        QVERIFY(m_list->window()->isVisible());
        QCOMPARE(m_list->window()->Rows(), 1);
    }

    // Delete must act the same whichever of these modifiers are held.
    void deleteKeyBlanksTheCurrentEntry_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("plain") << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Ctrl+Shift+Alt")
            << (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    }

    // Deleting blanks the text but keeps the row, so the positions of later entries do not shift.
    // Window row 2 is index 1 of entries(), and Rows() stays 4: the header and three entries.
    void deleteKeyBlanksTheCurrentEntry()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        m_list->prepare();
        for (const QString &tag : {TagA, TagB, TagC}) {
            m_list->append(tag);
        }
        m_list->show();
        BrokenLinkWindow *window = m_list->window();
        window->setRow(2);
        QTest::keyClick(gridOf(window), Qt::Key_Delete, modifiers);
        QCOMPARE(window->Rows(), 4);
        QCOMPARE(window->entries(), (QStringList{TagA, QString(), TagC}));
        QCOMPARE(window->Row(), 2);
        // Moving back to row 0 shows that the header text was not blanked as well.
        window->setRow(0);
        QCOMPARE(window->Text(), Header);
    }

    void otherKeysLeaveTheEntries()
    {
        m_list->append(TagA);
        m_list->show();
        BrokenLinkWindow *window = m_list->window();
        window->setRow(1);
        QTest::keyClick(gridOf(window), Qt::Key_Backspace);
        QTest::keyClick(gridOf(window), Qt::Key_X);
        QCOMPARE(window->entries(), QStringList{TagA});
    }

    // Delete works on whichever row is current. With row 0 current it empties the header text,
    // while both entries and the count of 3 rows stay.
    void deleteWithTheHeaderCurrentBlanksTheHeaderOnly()
    {
        m_list->prepare();
        m_list->append(TagA);
        m_list->append(TagB);
        m_list->show();
        BrokenLinkWindow *window = m_list->window();
        QTableWidget *grid = gridOf(window);
        // Reached by the Tab key, the grid keeps row 0 current.
        grid->setFocus(Qt::TabFocusReason);
        QCOMPARE(window->Row(), 0);
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(window->Text(), QString());
        QCOMPARE(window->Rows(), 3);
        QCOMPARE(window->entries(), (QStringList{TagA, TagB}));
    }

    // Declining replaces the window during the click: a new hidden one is there as soon as click()
    // returns, and the old one is destroyed once the event loop runs.
    void declineResetsToAFreshHiddenList()
    {
        m_list->prepare();
        m_list->append(TagA);
        m_list->append(TagB);
        m_list->show();
        QPointer<BrokenLinkWindow> old = m_list->window();
        // Given a name beforehand so that the check on the fresh window proves that the name is
        // not carried over.
        old->setDialogFileName(u"/tmp/x.html"_s);
        buttonOf(old, u"Command2"_s)->click();

        BrokenLinkWindow *fresh = m_list->window();
        QVERIFY(fresh);
        QVERIFY(fresh != old);
        QVERIFY(!fresh->isVisible());
        QCOMPARE(fresh->Rows(), 1);
        QCOMPARE(fresh->Text(), Header);
        QVERIFY(fresh->dialogFileName().isEmpty());
        QTRY_VERIFY(old.isNull());
        QVERIFY(m_prompter->dialogTitles.isEmpty());

        m_list->append(TagC);
        m_list->show();
        QCOMPARE(m_list->window()->entries(), QStringList{TagC});
    }

    // The shown window is hidden before reset() returns, though its deletion may come later. A
    // header-only window takes its place.
    void resetDiscardsAShownWindow()
    {
        m_list->append(TagA);
        m_list->show();
        QPointer<BrokenLinkWindow> old = m_list->window();
        m_list->reset();
        QVERIFY(!old->isVisible());
        QTRY_VERIFY(old.isNull());
        QVERIFY(m_list->window());
        QCOMPARE(m_list->window()->Rows(), 1);
    }

    // Unlike declining, closing leaves no window behind. The second null check, made after the old
    // window is gone, shows that its destruction does not bring one back, and the next append()
    // starts a new hidden list.
    void closeBoxDiscardsTheList()
    {
        m_list->prepare();
        m_list->append(TagA);
        m_list->show();
        QPointer<BrokenLinkWindow> old = m_list->window();
        QVERIFY(old->close());
        QVERIFY(!m_list->window());
        QTRY_VERIFY(old.isNull());
        QVERIFY(!m_list->window());

        m_list->append(TagB);
        QVERIFY(m_list->window());
        QVERIFY(!m_list->window()->isVisible());
        QCOMPARE(m_list->window()->Rows(), 2);
        QCOMPARE(m_list->window()->entries(), QStringList{TagB});
    }

    void appendRightAfterTheCloseBoxStartsAFreshList()
    {
        // Before the closed window is gone, an append must not land in it.
        m_list->append(TagA);
        m_list->show();
        QPointer<BrokenLinkWindow> old = m_list->window();
        old->close();
        m_list->append(TagB);
        QVERIFY(m_list->window() != old);
        QCOMPARE(m_list->window()->entries(), QStringList{TagB});
    }

    // Showing the list does not end it: entries of a later run follow those of the earlier one,
    // and a repeated tag is kept as its own row.
    void runsWithoutAnAnswerAccumulate()
    {
        m_list->prepare();
        m_list->append(TagA);
        m_list->append(TagB);
        m_list->show();
        m_list->append(TagC);
        m_list->append(TagA);
        m_list->show();
        QCOMPARE(m_list->window()->entries(), (QStringList{TagA, TagB, TagC, TagA}));
    }

    void tagWithMarkupShowsAsPlainText()
    {
        const QString tag = u"<a href=\"x\"><b>bold</b>&amp;"_s;
        m_list->append(tag);
        m_list->show();
        BrokenLinkWindow *window = m_list->window();
        QTableWidget *grid = gridOf(window);
        QCOMPARE(window->entries(), QStringList{tag});
        // A cell widget could render the tag as rich text, so there must be none. The delegate
        // must also return the string unaltered, with "&amp;" still spelled out.
        QVERIFY(!grid->cellWidget(0, 0));
        auto *delegate = qobject_cast<QStyledItemDelegate *>(
            grid->itemDelegateForIndex(grid->model()->index(0, 0)));
        QVERIFY(delegate);
        QCOMPARE(delegate->displayText(grid->item(0, 0)->data(Qt::DisplayRole), QLocale()), tag);
    }

    void entriesAreReadOnly()
    {
        m_list->append(TagA);
        m_list->show();
        QTableWidget *grid = gridOf(m_list->window());
        QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        // F2 and typing are the usual ways into an item editor. They are tried on a current entry,
        // where an editor could open.
        m_list->window()->setRow(1);
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClicks(grid, u"zz"_s);
        QCOMPARE(m_list->window()->entries(), QStringList{TagA});
    }

    // The key goes to the grid, not to the button, so this also shows that the grid lets Return
    // through to the default button.
    void enterWorksTheDefaultButton()
    {
        m_list->append(TagA);
        m_list->show();
        BrokenLinkWindow *window = m_list->window();
        QTest::keyClick(gridOf(window), Qt::Key_Return);
        QCOMPARE(m_prompter->dialogTitles, QStringList{u"Velmora"_s});
        // The dialog was cancelled: the window stays with its list.
        QCOMPARE(m_list->window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->entries(), QStringList{TagA});
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(BrokenLinkListTest)
#include "tst_broken_link_list.moc"
