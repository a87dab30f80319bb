#pragma once

#include "settings/program_state.h"

#include <QDialog>

#include <array>
#include <memory>

class QLineEdit;

namespace Velmora::Settings {

class SoundPlayer;

// The sound settings window `Form3`: one row per cue, each with its path box (`Text1`), a browse
// button (`Command2`) and a preview button (`Command1`) inside the frame "Frame1_1" to
// "Frame1_4", top to bottom htmlstart, htmlfinish, linkstart, linkfinish. OK (`Command3`) stores
// the four boxes into the slots and the settings store and closes; Cancel (`Command4`) and the
// close box close without changes. Previews play on the window's own player, which every way of
// closing closes. Modeless; discarded when it closes.
class SoundDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoundDialog)

public:
    explicit SoundDialog(SoundSlots &sounds, QWidget *parent = nullptr);
    ~SoundDialog() override;

    // Creates and shows the window over the program's sound slots on first use; while it is
    // open, only brings it to the front, its edits kept.
    static SoundDialog *open(QWidget *parent);
    using QDialog::open;
    // The open window, or nullptr.
    static SoundDialog *instance();

    void done(int result) override;

private:
    static constexpr int RowCount = 4;

    void addRow(int row, Engine::RunCue cue);
    void browse(QLineEdit *path);
    void confirm();

    SoundSlots &m_sounds;
    std::unique_ptr<SoundPlayer> m_player;
    std::array<QLineEdit *, RowCount> m_pathBoxes{}; // Text1 of each frame, top to bottom
};

} // namespace Velmora::Settings
