#pragma once

#include "batch_item.h"
#include "presets.h"

#include <QList>
#include <QMainWindow>

class QComboBox;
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

    PresetChoice _current_preset() const;

    // Fields shared by the file list, the output planning and the run control.
    QList<BatchItem> items;
    bool _running = false;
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

private:
    void _build_ui();
    void _on_preset_changed();
    void _pick_outdir();
    void _open_about();
};
