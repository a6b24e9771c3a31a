#pragma once

#include "batch_item.h"
#include "output_planner.h"
#include "presets.h"
#include "transcode_worker.h"
#include "user_prompts.h"

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class QCloseEvent;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;
class QWidget;

// The program's single window: file list, preset and output choices, run controls.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum Column { ColName, ColDuration, ColResolution, ColSize, ColStatus, ColumnCount };

    MainWindow();
    ~MainWindow() override;

    // Replaces the choosers and message boxes, for tests.
    void set_prompts(std::unique_ptr<UserPrompts> prompts);

    PresetChoice _current_preset() const;
    void _add_paths(const QStringList &paths, bool is_folder = false);
    QString _resolve_out_dir() const;
    std::optional<OutputPlan> _build_out_paths(const PresetChoice &choice, QString *error);

    // Fields shared by the file list, the output planning and the run control.
    QList<BatchItem> items;
    bool _running = false;
    QPointer<TranscodeWorker> _worker;
    bool _paused = false;
    QString _previewed_out_root;
    QTimer *_probe_timer = nullptr;
    QList<int> _probe_queue;

    QRadioButton *rb_short = nullptr;
    QRadioButton *rb_hd = nullptr;
    QRadioButton *rb_custom = nullptr;
    QWidget *custom_panel = nullptr;
    QComboBox *cb_fmt = nullptr;
    QComboBox *cb_res = nullptr;
    QComboBox *cb_fps = nullptr;
    QComboBox *cb_codec = nullptr;
    QTableWidget *table = nullptr;
    QLabel *hint_lbl = nullptr;
    QRadioButton *rb_modeA = nullptr;
    QRadioButton *rb_modeB = nullptr;
    QLineEdit *out_dir_edit = nullptr;
    QPushButton *out_dir_btn = nullptr;
    QProgressBar *total_bar = nullptr;
    QLabel *cur_lbl = nullptr;
    QPushButton *start_btn = nullptr;
    QPushButton *pause_btn = nullptr;
    QPushButton *cancel_btn = nullptr;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void _build_ui();
    void _on_preset_changed();
    void _pick_outdir();
    void _open_about();

    // File list and probing
    void _pick_files();
    void _pick_folder();
    void _append_item(const QString &path);
    void _probe_all();
    void _probe_next();
    void _clear_list();

    // Run control
    void _start();
    QStringList _preview_rows(const OutputPlan &plan, const PresetChoice &choice, const QString &encoder) const;
    void _toggle_pause();
    void _cancel();
    void _on_current(int idx, const QString &name);
    void _on_progress(int idx, double pct);
    void _on_total(int done, int total);
    void _on_file_done(int idx, bool ok, const QString &msg);
    void _on_all_done(bool cancelled, const QString &summary);
    // Enables the run buttons for a run that starts (true) or has ended (false).
    void _set_running(bool running);
    void _set_status(int row, const QString &text, std::optional<QColor> color = std::nullopt);
    void _stop_run_and_wait();

    std::unique_ptr<UserPrompts> m_prompts;
};
