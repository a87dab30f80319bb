#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace Velmora::Report {

// `Form8`: the list of the dead anchors' tags found by the link check runs, with the question
// whether a copy of the file without them is to be saved.
//
// The grid `linkgire` holds the header "リンク切れアドレス" as its fixed row 0 and one tag per
// further row. The grid functions keep the grid control's names and count the header as a row,
// so entries are rows 1 to Rows() - 1; Row() 0 means that the header is the current cell.
class BrokenLinkWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrokenLinkWindow)

public:
    explicit BrokenLinkWindow(QWidget *parent = nullptr);

    int Rows() const;
    int Row() const;
    void setRow(int row);
    // The text of the current cell.
    QString Text() const;
    void setText(const QString &text);
    // Appends one row at the end; the current cell does not move.
    void AddItem(const QString &tag);
    // The tooltip of a row, shown as plain text.
    void setRowTip(int row, const QString &tip);
    QString rowTip(int row) const;

    // The summary of the last run, in one or two lines under the list; the window grows
    // downwards to hold it, and every designed control keeps its place. Empty: none.
    void setSummary(const QString &text);
    QString summary() const;

    // Rows `firstRow` to Rows() - 1, blank ones included: all entries by default.
    QStringList entries(int firstRow = 1) const;

    // While a save runs its buttons are off and the close box waits for it.
    void setSaving(bool saving);

    // The save dialog's file name: empty in a fresh window, the last chosen target afterwards.
    QString dialogFileName() const { return m_dialogFileName; }
    void setDialogFileName(const QString &path) { m_dialogFileName = path; }

Q_SIGNALS:
    void saveRequested();    // "保存する"
    void declineRequested(); // "保存しない"
    void closed();           // the close box: the window is about to be discarded

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setUpFixedHeaderRow();
    void setUpEntryRows();
    void loadStep();
    QTableWidgetItem *cell(int row) const;

    QTableWidget *m_grid = nullptr;    // linkgire
    QPushButton *m_save = nullptr;     // Command1
    QPushButton *m_dontSave = nullptr; // Command2
    QLabel *m_summary = nullptr;       // Label4, below the buttons; made by the first summary
    QString m_dialogFileName;
    bool m_saving = false;
};

} // namespace Velmora::Report
