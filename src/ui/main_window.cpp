#include "main_window.h"

#include "about_dialog.h"
#include "custom_options.h"
#include "tools.h"
#include "ui_texts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

template<typename Value>
QComboBox *make_option_box(const QList<Option<Value>> &options, const QString &accessibleName, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (const auto &option : options)
        box->addItem(option.label, QVariant::fromValue(option.value));
    box->setAccessibleName(accessibleName);
    return box;
}

} // namespace

MainWindow::MainWindow()
    : m_prompts(std::make_unique<QtUserPrompts>())
{
    setWindowTitle(UiText::WindowTitle);
    resize(980, 640);
    _build_ui();
    setAcceptDrops(true);
    // Runs the encoder listing once now, so the first run finds the choice cached.
    detect_h264_encoder();
}

void MainWindow::_build_ui()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *root = new QVBoxLayout(central);
    root->setSpacing(8);
    root->setContentsMargins(12, 12, 12, 12);

    auto *top = new QHBoxLayout;
    auto *addFilesBtn = new QPushButton(UiText::AddFiles, central);
    auto *addFolderBtn = new QPushButton(UiText::AddFolder, central);
    auto *clearBtn = new QPushButton(UiText::ClearList, central);
    top->addWidget(addFilesBtn);
    top->addWidget(addFolderBtn);
    top->addWidget(clearBtn);
    top->addSpacing(12);
    top->addWidget(new QLabel(UiText::PresetLabel, central));
    rb_short = new QRadioButton(preset(PresetKey::Short).name, central);
    rb_hd = new QRadioButton(preset(PresetKey::Hd).name, central);
    rb_custom = new QRadioButton(preset(PresetKey::Custom).name, central);
    rb_short->setChecked(true);
    // Explicit groups: Qt's automatic exclusivity also looks at radio buttons nested
    // deeper under the same parent, so the mode buttons would let a click on the
    // checked preset uncheck it.
    auto *presetGroup = new QButtonGroup(this);
    for (QRadioButton *button : {rb_short, rb_hd, rb_custom})
        presetGroup->addButton(button);
    top->addWidget(rb_short);
    top->addWidget(rb_hd);
    top->addWidget(rb_custom);
    top->addStretch(1);
    auto *aboutBtn = new QPushButton(UiText::About, central);
    top->addWidget(aboutBtn);
    root->addLayout(top);

    custom_panel = new QWidget(central);
    auto *customRow = new QHBoxLayout(custom_panel);
    customRow->setContentsMargins(0, 0, 0, 0);
    cb_fmt = make_option_box(CUSTOM_FMT, UiText::FormatAccessible, custom_panel);
    cb_res = make_option_box(CUSTOM_RES, UiText::ResolutionAccessible, custom_panel);
    cb_fps = make_option_box(CUSTOM_FPS, UiText::FpsAccessible, custom_panel);
    cb_codec = make_option_box(CUSTOM_CODEC, UiText::CodecAccessible, custom_panel);
    customRow->addWidget(new QLabel(UiText::FormatLabel, custom_panel));
    customRow->addWidget(cb_fmt);
    customRow->addWidget(new QLabel(UiText::ResolutionLabel, custom_panel));
    customRow->addWidget(cb_res);
    customRow->addWidget(new QLabel(UiText::FpsLabel, custom_panel));
    customRow->addWidget(cb_fps);
    customRow->addWidget(new QLabel(UiText::CodecLabel, custom_panel));
    customRow->addWidget(cb_codec);
    customRow->addStretch(1);
    root->addWidget(custom_panel);
    custom_panel->hide();

    table = new QTableWidget(0, ColumnCount, central);
    table->setHorizontalHeaderLabels({UiText::ColumnName, UiText::ColumnDuration, UiText::ColumnResolution,
                                      UiText::ColumnSize, UiText::ColumnStatus});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    for (int column = ColDuration; column < ColumnCount; ++column)
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    table->setAlternatingRowColors(true);
    table->setAccessibleName(UiText::FileTableAccessible);
    root->addWidget(table, 1);

    hint_lbl = new QLabel(UiText::DefaultHint, central);
    hint_lbl->setStyleSheet(UiText::HintStyle);
    root->addWidget(hint_lbl);

    auto *outputBox = new QGroupBox(UiText::OutputGroup, central);
    auto *outputRows = new QVBoxLayout(outputBox);
    outputRows->setSpacing(6);

    auto *modeRow = new QHBoxLayout;
    rb_modeA = new QRadioButton(UiText::ModeA, outputBox);
    rb_modeB = new QRadioButton(UiText::ModeB, outputBox);
    rb_modeA->setChecked(true);
    auto *modeGroup = new QButtonGroup(this);
    modeGroup->addButton(rb_modeA);
    modeGroup->addButton(rb_modeB);
    out_dir_edit = new QLineEdit(outputBox);
    out_dir_edit->setPlaceholderText(UiText::OutDirPlaceholder);
    out_dir_edit->setAccessibleName(UiText::OutDirAccessible);
    out_dir_btn = new QPushButton(UiText::Choose, outputBox);
    modeRow->addWidget(rb_modeA);
    modeRow->addWidget(rb_modeB);
    modeRow->addWidget(new QLabel(UiText::OutputTo, outputBox));
    modeRow->addWidget(out_dir_edit, 1);
    modeRow->addWidget(out_dir_btn);
    outputRows->addLayout(modeRow);

    auto *runRow = new QHBoxLayout;
    total_bar = new QProgressBar(outputBox);
    total_bar->setRange(0, 100);
    total_bar->setValue(0);
    total_bar->setAccessibleName(UiText::TotalProgressAccessible);
    cur_lbl = new QLabel(UiText::Idle, outputBox);
    cur_lbl->setMinimumWidth(220);
    start_btn = new QPushButton(UiText::Start, outputBox);
    start_btn->setFixedWidth(120);
    start_btn->setStyleSheet(UiText::StartStyle);
    pause_btn = new QPushButton(UiText::Pause, outputBox);
    pause_btn->setFixedWidth(80);
    pause_btn->setEnabled(false);
    cancel_btn = new QPushButton(UiText::Cancel, outputBox);
    cancel_btn->setFixedWidth(80);
    cancel_btn->setEnabled(false);
    runRow->addWidget(total_bar, 1);
    runRow->addWidget(cur_lbl);
    runRow->addWidget(start_btn);
    runRow->addWidget(pause_btn);
    runRow->addWidget(cancel_btn);
    outputRows->addLayout(runRow);
    root->addWidget(outputBox);

    for (QRadioButton *button : {rb_short, rb_hd, rb_custom})
        connect(button, &QRadioButton::toggled, this, &MainWindow::_on_preset_changed);
    connect(addFilesBtn, &QPushButton::clicked, this, &MainWindow::_pick_files);
    connect(addFolderBtn, &QPushButton::clicked, this, &MainWindow::_pick_folder);
    connect(clearBtn, &QPushButton::clicked, this, &MainWindow::_clear_list);
    connect(aboutBtn, &QPushButton::clicked, this, &MainWindow::_open_about);
    connect(out_dir_btn, &QPushButton::clicked, this, &MainWindow::_pick_outdir);
    connect(start_btn, &QPushButton::clicked, this, &MainWindow::_start);
    connect(pause_btn, &QPushButton::clicked, this, &MainWindow::_toggle_pause);
    connect(cancel_btn, &QPushButton::clicked, this, &MainWindow::_cancel);
}

MainWindow::~MainWindow()
{
    _stop_run_and_wait();
}

void MainWindow::set_prompts(std::unique_ptr<UserPrompts> prompts)
{
    m_prompts = std::move(prompts);
}

void MainWindow::_on_preset_changed()
{
    custom_panel->setVisible(rb_custom->isChecked());
}

PresetChoice MainWindow::_current_preset() const
{
    if (rb_short->isChecked())
        return {PresetKey::Short, std::nullopt};
    if (rb_hd->isChecked())
        return {PresetKey::Hd, std::nullopt};
    CustomOptions custom;
    custom.fmt = cb_fmt->currentData().toString();
    custom.width = cb_res->currentData().toInt();
    custom.fps = cb_fps->currentData().toInt();
    custom.keep_codec = cb_codec->currentData().toInt() == 1;
    return {PresetKey::Custom, custom};
}

void MainWindow::_pick_outdir()
{
    const QString dir = m_prompts->existing_directory(this, UiText::PickOutDirCaption);
    if (!dir.isEmpty())
        out_dir_edit->setText(dir);
}

void MainWindow::_open_about()
{
    AboutDialog dialog(this);
    dialog.exec();
}
