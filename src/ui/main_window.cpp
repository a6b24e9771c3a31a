// The window's controls and their layout.
#include "main_window.h"

#include "run/batch.h"
#include "custom_options.h"
#include "file_table_view.h"
#include "row_pictures.h"
#include "status_label.h"
#include "ui_texts.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds the window's controls and ties them to the batch the window owns. The constructor makes
// the batch first, because the table shows the session's model, then lays out the parts from top
// to bottom and last lets bind_session fill and connect them. Clear, pause and cancel go straight
// to the session or the run control, while actions that need a dialog or values from several
// controls go through the window. The custom boxes carry their values as item data, which
// current_preset reads back when a run is asked for.
template<typename Value>
QComboBox *make_option_box(const QList<Option<Value>> &options, const QString &accessibleName,
                           const QString &objectName, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (const auto &option : options)
        box->addItem(option.label, QVariant::fromValue(option.value));
    box->setAccessibleName(accessibleName);
    box->setObjectName(objectName);
    return box;
}

QPushButton *make_button(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    return button;
}

QRadioButton *make_radio(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(objectName);
    return button;
}

} // namespace

// The session, run control and gate pointers are borrowed from the batch and live as long as it
// does. Members are initialised in the order the class declares them, so m_batch has to stay
// declared ahead of the three. build_ui must run before bind_session, which writes to the labels,
// bar and buttons without checking them for null.
MainWindow::MainWindow()
    : m_batch(std::make_unique<Batch>())
    , m_session(&m_batch->session())
    , m_run(&m_batch->control())
    , m_gate(&m_batch->gate())
    , m_prompts(std::make_unique<QtUserPrompts>())
{
    setWindowTitle(UiText::WindowTitle);
    resize(980, 640);
    build_ui();
    setAcceptDrops(true);
    bind_session();
}

// Defined here, where Batch is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
MainWindow::~MainWindow() = default;

// The old prompts are destroyed at once and later dialogs go to the new ones, since the slots look
// m_prompts up when they run. They do so without a null check, so a null pointer must not be
// given.
void MainWindow::set_prompts(std::unique_ptr<UserPrompts> prompts)
{
    m_prompts = std::move(prompts);
}

void MainWindow::build_ui()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *root = new QVBoxLayout(central);
    root->setSpacing(8);
    root->setContentsMargins(12, 12, 12, 12);
    // Must come before the custom panel, which connects to the toggled signal of the custom
    // preset's button made here.
    root->addLayout(build_top_row(central));
    root->addWidget(build_custom_panel(central));
    root->addWidget(build_list(central), 1);

    m_hintLabel = new QLabel(central);
    m_hintLabel->setObjectName(u"hintLabel"_s);
    m_hintLabel->setStyleSheet(UiText::HintStyle);
    root->addWidget(m_hintLabel);

    auto *outputBox = new QGroupBox(UiText::OutputGroup, central);
    auto *outputRows = new QVBoxLayout(outputBox);
    outputRows->setSpacing(6);
    outputRows->addLayout(build_output_row(outputBox));
    outputRows->addLayout(build_run_row(outputBox));
    root->addWidget(outputBox);
}

// The returned layout has no parent yet; build_ui hands it to the root layout, which takes
// ownership. The widgets belong to `parent` instead.
QLayout *MainWindow::build_top_row(QWidget *parent)
{
    auto *top = new QHBoxLayout;
    auto *addFilesBtn = make_button(UiText::AddFiles, u"addFilesButton"_s, parent);
    auto *addFolderBtn = make_button(UiText::AddFolder, u"addFolderButton"_s, parent);
    auto *clearBtn = make_button(UiText::ClearList, u"clearButton"_s, parent);
    top->addWidget(addFilesBtn);
    top->addWidget(addFolderBtn);
    top->addWidget(clearBtn);
    top->addSpacing(12);
    top->addWidget(new QLabel(UiText::PresetLabel, parent));
    m_presetShort = make_radio(preset(PresetKey::Short).name, u"presetShort"_s, parent);
    m_presetHd = make_radio(preset(PresetKey::Hd).name, u"presetHd"_s, parent);
    m_presetCustom = make_radio(preset(PresetKey::Custom).name, u"presetCustom"_s, parent);
    // One preset is checked from the start, and a click cannot uncheck the checked button of an
    // exclusive group, so the user always has a preset chosen.
    m_presetShort->setChecked(true);
    // Explicit groups: Qt's automatic exclusivity also looks at radio buttons nested
    // deeper under the same parent, so the mode buttons would let a click on the
    // checked preset uncheck it.
    auto *presetGroup = new QButtonGroup(this);
    for (QRadioButton *button : {m_presetShort, m_presetHd, m_presetCustom}) {
        presetGroup->addButton(button);
        top->addWidget(button);
    }
    top->addStretch(1);
    auto *aboutBtn = make_button(UiText::About, u"aboutButton"_s, parent);
    top->addWidget(aboutBtn);

    connect(addFilesBtn, &QPushButton::clicked, this, &MainWindow::pick_files);
    connect(addFolderBtn, &QPushButton::clicked, this, &MainWindow::pick_folder);
    connect(clearBtn, &QPushButton::clicked, m_session, &BatchSession::clear);
    connect(aboutBtn, &QPushButton::clicked, this, &MainWindow::open_about);
    return top;
}

QWidget *MainWindow::build_custom_panel(QWidget *parent)
{
    m_customPanel = new QWidget(parent);
    m_customPanel->setObjectName(u"customPanel"_s);
    auto *customRow = new QHBoxLayout(m_customPanel);
    customRow->setContentsMargins(0, 0, 0, 0);
    m_formatBox = make_option_box(CustomFormats, UiText::FormatAccessible, u"formatBox"_s, m_customPanel);
    m_resolutionBox = make_option_box(CustomResolutions, UiText::ResolutionAccessible, u"resolutionBox"_s, m_customPanel);
    m_fpsBox = make_option_box(CustomFrameRates, UiText::FpsAccessible, u"fpsBox"_s, m_customPanel);
    m_codecBox = make_option_box(CustomCodecs, UiText::CodecAccessible, u"codecBox"_s, m_customPanel);
    const std::pair<const QString &, QComboBox *> customBoxes[] = {{UiText::FormatLabel, m_formatBox},
                                                                   {UiText::ResolutionLabel, m_resolutionBox},
                                                                   {UiText::FpsLabel, m_fpsBox},
                                                                   {UiText::CodecLabel, m_codecBox}};
    for (const auto &[label, box] : customBoxes) {
        customRow->addWidget(new QLabel(label, m_customPanel));
        customRow->addWidget(box);
    }
    customRow->addStretch(1);
    // The short preset is checked at the start and toggled fires only on a change, so the panel's
    // first state has to be set by hand.
    m_customPanel->hide();
    connect(m_presetCustom, &QRadioButton::toggled, m_customPanel, &QWidget::setVisible);
    return m_customPanel;
}

QWidget *MainWindow::build_list(QWidget *parent)
{
    m_table = new FileTableView(parent);
    m_table->setObjectName(u"fileTable"_s);
    // The table sees the session's model through this proxy. Row numbers from the table go to the
    // session unmapped, in show_rows, remove_rows and show_failure, so the proxy must keep the
    // source's rows and their order.
    auto *pictures = new RowPictures(*m_session, this);
    pictures->setSourceModel(m_session->model());
    m_table->setModel(pictures);
    // Pictures as tall as a row's text allows, in a 16:9 box so that the names align.
    const int pictureHeight = m_table->verticalHeader()->defaultSectionSize() - 4;
    // With a default row height of 30 the picture is 26 high and 26 * 16 / 9 = 46 wide.
    // Multiplying first matters: 16 / 9 alone is 1 in integers and would give a square.
    m_table->setIconSize(QSize(pictureHeight * 16 / 9, pictureHeight));
    pictures->set_picture_box(m_table->iconSize());
    connect(m_table, &FileTableView::rows_shown, m_session, &BatchSession::show_rows);
    // Without this policy Qt does not emit customContextMenuRequested.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setAccessibleName(UiText::FileTableAccessible);

    connect(m_table, &QWidget::customContextMenuRequested, this, &MainWindow::show_table_menu);
    connect(m_table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { show_failure(index.row()); });
    connect(m_table, &FileTableView::removal_requested, this, &MainWindow::remove_selected);
    return m_table;
}

QLayout *MainWindow::build_output_row(QWidget *parent)
{
    auto *modeRow = new QHBoxLayout;
    m_modeMirror = make_radio(UiText::ModeA, u"modeMirror"_s, parent);
    auto *modeFlat = make_radio(UiText::ModeB, u"modeFlat"_s, parent);
    m_modeMirror->setChecked(true);
    auto *modeGroup = new QButtonGroup(this);
    modeGroup->addButton(m_modeMirror);
    modeGroup->addButton(modeFlat);
    m_outDirEdit = new QLineEdit(parent);
    m_outDirEdit->setObjectName(u"outputFolderEdit"_s);
    m_outDirEdit->setPlaceholderText(UiText::OutDirPlaceholder);
    m_outDirEdit->setAccessibleName(UiText::OutDirAccessible);
    auto *outDirBtn = make_button(UiText::Choose, u"outputFolderButton"_s, parent);
    modeRow->addWidget(m_modeMirror);
    modeRow->addWidget(modeFlat);
    modeRow->addWidget(new QLabel(UiText::OutputTo, parent));
    modeRow->addWidget(m_outDirEdit, 1);
    modeRow->addWidget(outDirBtn);
    connect(outDirBtn, &QPushButton::clicked, this, &MainWindow::pick_out_dir);
    return modeRow;
}

QLayout *MainWindow::build_run_row(QWidget *parent)
{
    auto *runRow = new QHBoxLayout;
    m_totalBar = new QProgressBar(parent);
    m_totalBar->setObjectName(u"totalBar"_s);
    // With this range the value is the percentage itself, as the bar's text and its accessible
    // description take it.
    m_totalBar->setRange(0, 100);
    m_totalBar->setValue(0);
    m_totalBar->setAccessibleName(UiText::TotalProgressAccessible);
    m_statusLabel = new StatusLabel(parent);
    m_statusLabel->setObjectName(u"statusLabel"_s);
    m_statusLabel->setMinimumWidth(220);
    auto *afterRunLabel = new QLabel(UiText::AfterRunLabel, parent);
    m_afterRunBox = new QComboBox(parent);
    m_afterRunBox->setObjectName(u"afterRunBox"_s);
    m_afterRunBox->setAccessibleName(UiText::AfterRunLabel);
    // This first item carries no data, which bind_session turns into no action. It has to stay at
    // row 0, because update_after_run_choices skips that row and falls back to it when the chosen
    // action becomes unavailable.
    m_afterRunBox->addItem(UiText::AfterRunNothing);
    m_afterRunBox->addItem(UiText::AfterRunSleep, QVariant::fromValue(PowerAction::Sleep));
    m_afterRunBox->addItem(UiText::AfterRunPowerOff, QVariant::fromValue(PowerAction::PowerOff));
    afterRunLabel->setBuddy(m_afterRunBox);
    m_startButton = make_button(UiText::Start, u"startButton"_s, parent);
    m_startButton->setFixedWidth(120);
    m_startButton->setStyleSheet(UiText::StartStyle);
    m_pauseButton = make_button(UiText::Pause, u"pauseButton"_s, parent);
    m_pauseButton->setFixedWidth(80);
    m_cancelButton = make_button(UiText::Cancel, u"cancelButton"_s, parent);
    m_cancelButton->setFixedWidth(80);
    runRow->addWidget(m_totalBar, 1);
    runRow->addWidget(m_statusLabel);
    runRow->addWidget(afterRunLabel);
    runRow->addWidget(m_afterRunBox);
    runRow->addWidget(m_startButton);
    runRow->addWidget(m_pauseButton);
    runRow->addWidget(m_cancelButton);
    connect(m_startButton, &QPushButton::clicked, this, &MainWindow::start);
    connect(m_pauseButton, &QPushButton::clicked, m_run, &RunControl::toggle_pause);
    connect(m_cancelButton, &QPushButton::clicked, m_run, &RunControl::cancel);
    return runRow;
}

PresetChoice MainWindow::current_preset() const
{
    if (m_presetShort->isChecked())
        return {PresetKey::Short, std::nullopt};
    if (m_presetHd->isChecked())
        return {PresetKey::Hd, std::nullopt};
    // Neither fixed preset is checked, so the custom one is. The boxes are read only here; for the
    // other presets their values are ignored and the options stay empty.
    CustomOptions custom;
    custom.container = m_formatBox->currentData().value<Container>();
    custom.width = m_resolutionBox->currentData().toInt();
    custom.fps = m_fpsBox->currentData().toInt();
    // The codec box stores numbers: 1 keeps the codec, and 0, another number or no data at all
    // gives false.
    custom.keep_codec = m_codecBox->currentData().toInt() == 1;
    return {PresetKey::Custom, custom};
}
