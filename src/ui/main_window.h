#pragma once

#include "command/presets.h"
#include "session_types.h"
#include "user_prompts.h"

#include <QMainWindow>

#include <memory>

class Batch;
class BatchSession;
class RunControl;
class StartGate;
class QCloseEvent;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class FileTableView;
class StatusLabel;
class QWidget;

// The program's single window. It shows the batch session's list and the run's state,
// forwards the user's actions to the session, the start gate and the run control, and
// shows the choosers and boxes they ask for; the batch itself lives in them.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // Replaces the choosers and message boxes, for tests.
    void set_prompts(std::unique_ptr<UserPrompts> prompts);

    BatchSession *session() const { return m_session; }
    StartGate *start_gate() const { return m_gate; }
    RunControl *run_control() const { return m_run; }
    // Adds files and folders as if they had been dropped onto the window, with a count
    // of names given that could not be read as text.
    void add_paths(const QStringList &paths, int undecodableNames = 0);
    // What the preset controls say.
    PresetChoice current_preset() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build_ui();
    // The window's parts, each with its controls bound.
    QLayout *build_top_row(QWidget *parent); // the list's buttons and the presets
    QWidget *build_custom_panel(QWidget *parent);
    QWidget *build_list(QWidget *parent);
    QLayout *build_output_row(QWidget *parent);
    QLayout *build_run_row(QWidget *parent);
    void bind_session();
    void update_run_buttons();
    void update_bar_text();
    // Each action the machine allows can be chosen; one it does not says why.
    void update_after_run_choices();

    void pick_files();
    void pick_folder();
    void pick_out_dir();
    void open_about();
    void start();
    void show_notice(const Notice &notice);
    void show_outcome(const RunOutcome &outcome);
    void show_table_menu(const QPoint &position);
    void remove_selected();
    // Opens the error details of a failed row; nothing for any other row.
    void show_failure(int row);

    std::unique_ptr<Batch> m_batch;
    BatchSession *m_session = nullptr;
    RunControl *m_run = nullptr;
    StartGate *m_gate = nullptr;
    std::unique_ptr<UserPrompts> m_prompts;

    QRadioButton *m_presetShort = nullptr;
    QRadioButton *m_presetHd = nullptr;
    QRadioButton *m_presetCustom = nullptr;
    QWidget *m_customPanel = nullptr;
    QComboBox *m_formatBox = nullptr;
    QComboBox *m_resolutionBox = nullptr;
    QComboBox *m_fpsBox = nullptr;
    QComboBox *m_codecBox = nullptr;
    FileTableView *m_table = nullptr;
    QLabel *m_hintLabel = nullptr;
    QRadioButton *m_modeMirror = nullptr;
    QLineEdit *m_outDirEdit = nullptr;
    QProgressBar *m_totalBar = nullptr;
    StatusLabel *m_statusLabel = nullptr;
    QComboBox *m_afterRunBox = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_pauseButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
