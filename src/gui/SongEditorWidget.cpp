/*
 * A Qt widget that edits a song's list of steps. The song itself, the selection and the file
 * commands live in logic_; this widget forwards user edits to it and redraws from the change bits
 * that logic_ reports through its subscription. A SongPlayer plays the song to the MIDI port.
 * While a song plays, a timer polls the player so the list and the transport buttons follow it.
 * The redrawing_ and forwarding_ flags keep the list's own selection signals from echoing back
 * into the logic.
 */
#include "SongEditorWidget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "AppContext.h"
#include "AppSession.h"
#include "AudioExport.h"
#include "FileListView.h"
#include "GuiSupport.h"
#include "common/Messages.h"
#include "player/MidiFileWriter.h"
#include "player/RunTimeline.h"
#include "player/Schedule.h"
#include "player/SongPlayer.h"
#include "player/SongSchedule.h"

namespace veldo::gui {

// ---- Captions and tooltips of the editor's controls ----------------------------------------
namespace {
namespace caption {
// '&' marks the mnemonic letter in a label. kSteps fills %1 with the step count and %2 with the
// maximum.
constexpr char kSongBox[] = "Song";
constexpr char kStepBox[] = "Step";
constexpr char kFileName[] = "File Name:";
constexpr char kSongName[] = "Song &Name:";
constexpr char kPatternNo[] = "&Pattern No:";
constexpr char kKind[] = "Step &Kind:";
constexpr char kFillTime[] = "Fill &Insert Time:";
constexpr char kFillTimeTip[] = "Beat and tick where the fill cuts in, as 002:096";
constexpr char kNew[] = "New";
constexpr char kOpen[] = "Open";
constexpr char kSaveAs[] = "Save As";
constexpr char kAdd[] = "Add";
constexpr char kAddTip[] = "Insert the step before the selected row, or append it";
constexpr char kModify[] = "Modify";
constexpr char kModifyTip[] = "Replace the selected row's step";
constexpr char kDelete[] = "Delete";
constexpr char kDeleteTip[] = "Remove the selected rows";
constexpr char kPlay[] = "Play";
constexpr char kPause[] = "Pause";
constexpr char kStop[] = "Stop";
constexpr char kLoop[] = "Loop Mode";
constexpr char kExportMidi[] = "Export MIDI File...";
constexpr char kExportAudio[] = "Export Audio...";
constexpr char kExportAudioTip[] =
    "Render the song through the built-in drum synth to a WAV or FLAC file";
constexpr char kFolder[] = "Folder for playing songs:";
constexpr char kFolderTip[] = "Choose the folder for playing songs";
constexpr char kSteps[] = "%1 / %2 steps";
}  // namespace caption
}  // namespace
// ---------------------------------------------------------------------------------------------

namespace {

// How often the list follows the step playing.
constexpr int kFollowIntervalMs = 30;

// Turns a SongField into its slot in fields_, so the enumerators must run from 0 below
// kSongFieldCount.
constexpr std::size_t Index(SongField field) { return static_cast<std::size_t>(field); }

QPushButton* CommandButton(QWidget* parent, const char* objectName, const char* text,
                           const char* tip, const char* themeName,
                           QStyle::StandardPixmap fallback) {
    auto* button =
        new QPushButton(ThemeIcon(themeName, fallback, parent), QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(QString::fromLatin1(tip));
    // Keeps a focused button from becoming the default button that Enter would press.
    button->setAutoDefault(false);
    return button;
}

QToolButton* TransportButton(QWidget* parent, const char* objectName, const char* text,
                             const QIcon& icon, bool checkable = false) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setText(QString::fromLatin1(text));
    // The tooltip repeats the text, because the button style may show only the icon.
    button->setToolTip(QString::fromLatin1(text));
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

SongEditorWidget::SongEditorWidget(AppContext& app, QWidget* parent)
    : QWidget(parent),
      app_(app),
      logic_(app.dialogs, ReadFolderForPlaySongs(app.profile, app.programFolder)) {
    setObjectName(QStringLiteral("songEditor"));
    MidiPort& port = app_.port;
    // The player sends each short MIDI message through the port of app_, which it captures by
    // reference.
    player_ = std::make_unique<SongPlayer>(
        logic_, app_.dialogs, [&port](std::uint32_t message) { port.SendShortMessage(message); },
        app_.playerOptions);
    // The last step without loop ends the run on the runner's thread: finish on the UI thread.
    player_->SetOnEnded([this] {
        // Queued to this widget, so the redraw runs on the UI thread and not on the runner's.
        QMetaObject::invokeMethod(
            this,
            [this] {
                player_->Refresh();
                RedrawTransport();
            },
            Qt::QueuedConnection);
    });

    BuildLayout();
    followTimer_ = new QTimer(this);
    followTimer_->setInterval(kFollowIntervalMs);
    connect(followTimer_, &QTimer::timeout, this, &SongEditorWidget::FollowPlayer);

    // The handle is kept in changes_ so it can be dropped in the destructor.
    changes_ = logic_.Subscribe([this](ChangeSet changes) { Redraw(changes.bits); });
    // Every part is drawn once so the controls start in step with the logic rather than waiting
    // for its first change.
    Redraw(kSongChangeFields | kSongChangeRows | kSongChangeSelection | kSongChangeEditable |
           kSongChangeFolder);
    RedrawTransport();
}

SongEditorWidget::~SongEditorWidget() {
    // The player's ended callback posts to this widget: end the run while the widget is whole.
    player_.reset();
    // Dropping the subscription stops the logic from calling Redraw on a widget that is being torn
    // down.
    changes_.Reset();
}

QLineEdit* SongEditorWidget::Field(SongField field) const { return fields_[Index(field)]; }
QAbstractButton* SongEditorWidget::PlayButton() const { return play_; }
QAbstractButton* SongEditorWidget::LoopButton() const { return loop_; }

// ---- Layout -----------------------------------------------------------------------------------

void SongEditorWidget::BuildLayout() {
    // Three columns: step number, pattern and fill, in the order RedrawRows fills them.
    stepList_ = new FileListView(this);
    stepList_->setObjectName(QStringLiteral("stepList"));
    stepList_->SetColumns(kSongStepColumns);

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(stepList_, 1);
    listColumn->addWidget(BuildTransportRow());

    auto* boxes = new QVBoxLayout;
    boxes->addWidget(BuildSongBox());
    boxes->addWidget(BuildStepBox());
    boxes->addWidget(BuildFolderBox());
    boxes->addStretch(1);

    auto* editor = new QHBoxLayout(this);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->addLayout(listColumn, 1);
    editor->addLayout(boxes);

    connect(stepList_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Selection changes made by RedrawRows or RedrawSelection must not go back to the logic.
        if (redrawing_) return;
        // This flag tells Redraw that the list already shows this selection, so it is not redrawn
        // from the logic.
        forwarding_ = true;
        logic_.SetSelection(stepList_->SelectedRows());
        forwarding_ = false;
    });
    connect(stepList_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) ShowRow(index.row());
    });
    // The keyboard moves through the steps as clicks do.
    connect(stepList_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!redrawing_ && current) ShowRow(stepList_->indexOfTopLevelItem(current));
    });
    auto* deleteKey = new QShortcut(QKeySequence::Delete, stepList_);
    // The shortcut fires only while the list has focus, so Delete in a line edit still deletes
    // characters.
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &SongEditorWidget::Delete);
}

QWidget* SongEditorWidget::BuildSongBox() {
    auto* box = new QGroupBox(QString::fromLatin1(caption::kSongBox), this);
    box->setObjectName(QStringLiteral("songBox"));
    auto* form = new QFormLayout;

    auto* fileName = new QLineEdit(box);
    fileName->setObjectName(QStringLiteral("fileNameEdit"));
    fileName->setReadOnly(true);
    // The file name can be clicked into and copied, but Tab skips it.
    fileName->setFocusPolicy(Qt::ClickFocus);
    unsavedMark_ = MakeUnsavedMark(box);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileName, 1);
    fileRow->addWidget(unsavedMark_);
    form->addRow(QString::fromLatin1(caption::kFileName), fileRow);
    fields_[Index(SongField::FileName)] = fileName;

    auto* songName = new QLineEdit(box);
    songName->setObjectName(QStringLiteral("songNameEdit"));
    // Wide enough for a name of the module's eight characters and a few more.
    songName->setMinimumWidth(FieldWidth(songName, QChar('M'), 12));
    connect(songName, &QLineEdit::textEdited, this, [this](const QString& text) {
        logic_.SetText(SongField::SongName, text.toStdString());
    });
    form->addRow(QString::fromLatin1(caption::kSongName), songName);
    fields_[Index(SongField::SongName)] = songName;

    // These three buttons use their caption as their tooltip.
    QPushButton* fresh = CommandButton(box, "newButton", caption::kNew, caption::kNew,
                                       "document-new", QStyle::SP_FileIcon);
    QPushButton* open = CommandButton(box, "openButton", caption::kOpen, caption::kOpen,
                                      "document-open", QStyle::SP_DialogOpenButton);
    QPushButton* saveAs = CommandButton(box, "saveAsButton", caption::kSaveAs, caption::kSaveAs,
                                        "document-save-as", QStyle::SP_DialogSaveButton);
    connect(fresh, &QPushButton::clicked, this, &SongEditorWidget::New);
    connect(open, &QPushButton::clicked, this, &SongEditorWidget::Open);
    connect(saveAs, &QPushButton::clicked, this, &SongEditorWidget::SaveAs);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {fresh, open, saveAs}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(box);
    layout->addLayout(form);
    layout->addLayout(buttons);
    return box;
}

QWidget* SongEditorWidget::BuildStepBox() {
    auto* box = new QGroupBox(QString::fromLatin1(caption::kStepBox), this);
    box->setObjectName(QStringLiteral("stepBox"));
    auto* form = new QFormLayout;
    // The short fields keep their width; only the labels line up with the song box's.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);

    auto* pattern = new QLineEdit(box);
    pattern->setObjectName(QStringLiteral("patternNoEdit"));
    // The width fits five digits.
    pattern->setFixedWidth(FieldWidth(pattern, QChar('8'), 5));
    connect(pattern, &QLineEdit::textEdited, this, [this](const QString& text) {
        logic_.SetText(SongField::PatternNo, text.toStdString());
    });
    form->addRow(QString::fromLatin1(caption::kPatternNo), pattern);
    fields_[Index(SongField::PatternNo)] = pattern;

    kindBox_ = new QComboBox(box);
    kindBox_->setObjectName(QStringLiteral("kindBox"));
    // Items are added in index order, so a combo index equals a StepKindFromIndex index.
    // RedrawFields depends on this when it sets the index from logic_.Kind().
    for (int i = 0; i < kStepKindCount; ++i)
        kindBox_->addItem(ToQt(StepKindName(*StepKindFromIndex(i))));
    // Only the user's choice reaches the logic; redraws set the index without a signal of it.
    connect(kindBox_, &QComboBox::activated, this, [this](int index) {
        if (const auto kind = StepKindFromIndex(index)) logic_.ChooseKind(*kind);
    });
    form->addRow(QString::fromLatin1(caption::kKind), kindBox_);

    auto* fill = new QLineEdit(box);
    fill->setObjectName(QStringLiteral("fillTimeEdit"));
    fill->setToolTip(QString::fromLatin1(caption::kFillTimeTip));
    // Eight digit widths fit a time such as "002:096".
    fill->setFixedWidth(FieldWidth(fill, QChar('8'), 8));
    connect(fill, &QLineEdit::textEdited, this, [this](const QString& text) {
        logic_.SetText(SongField::FillTime, text.toStdString());
    });
    form->addRow(QString::fromLatin1(caption::kFillTime), fill);
    fields_[Index(SongField::FillTime)] = fill;

    add_ = CommandButton(box, "addButton", caption::kAdd, caption::kAddTip, "list-add",
                         QStyle::SP_ArrowDown);
    modify_ = CommandButton(box, "modifyButton", caption::kModify, caption::kModifyTip,
                            "document-edit", QStyle::SP_DialogApplyButton);
    QPushButton* remove = CommandButton(box, "deleteButton", caption::kDelete, caption::kDeleteTip,
                                        "list-remove", QStyle::SP_TrashIcon);
    connect(add_, &QPushButton::clicked, this, &SongEditorWidget::Add);
    connect(modify_, &QPushButton::clicked, this, &SongEditorWidget::Modify);
    connect(remove, &QPushButton::clicked, this, &SongEditorWidget::Delete);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {add_, modify_, remove}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(box);
    layout->addLayout(form);
    layout->addLayout(buttons);
    return box;
}

QWidget* SongEditorWidget::BuildTransportRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    play_ = TransportButton(row, "playButton", caption::kPlay,
                            ThemeIcon("media-playback-start", QStyle::SP_MediaPlay, this));
    stop_ = TransportButton(row, "stopButton", caption::kStop,
                            ThemeIcon("media-playback-stop", QStyle::SP_MediaStop, this));
    loop_ =
        TransportButton(row, "loopButton", caption::kLoop,
                        ThemeIcon("media-playlist-repeat", QStyle::SP_BrowserReload, this), true);
    connect(play_, &QToolButton::clicked, this, &SongEditorWidget::TogglePlay);
    connect(stop_, &QToolButton::clicked, this, &SongEditorWidget::Stop);
    // RedrawTransport sets the check state only when it differs from the player's, so this signal
    // then passes the player its own value.
    connect(loop_, &QToolButton::toggled, this, [this](bool on) { player_->SetLoop(on); });
    QToolButton* exportMidi =
        TransportButton(row, "exportMidiButton", caption::kExportMidi,
                        ThemeIcon("document-save-as", QStyle::SP_DialogSaveButton, this));
    connect(exportMidi, &QToolButton::clicked, this, &SongEditorWidget::ExportMidi);
    for (QToolButton* b : {play_, stop_, loop_, exportMidi}) layout->addWidget(b);
    auto* exportAudio = TransportButton(row, "ExportAudio", caption::kExportAudio,
                                        ThemeIcon("audio-x-generic", QStyle::SP_MediaVolume, this));
    exportAudio->setToolTip(QString::fromLatin1(caption::kExportAudioTip));
    connect(exportAudio, &QToolButton::clicked, this, &SongEditorWidget::ExportAudio);
    layout->addWidget(exportAudio);

    layout->addStretch(1);
    stepCount_ = new QLabel(row);
    stepCount_->setObjectName(QStringLiteral("stepCount"));
    stepCount_->setStyleSheet(QStringLiteral("color: #5A646E;"));
    layout->addWidget(stepCount_);
    return row;
}

QWidget* SongEditorWidget::BuildFolderBox() {
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("folderBox"));
    auto* label = new QLabel(QString::fromLatin1(caption::kFolder), box);
    folder_ = new QLineEdit(box);
    folder_->setObjectName(QStringLiteral("folderEdit"));
    folder_->setReadOnly(true);
    folder_->setFocusPolicy(Qt::ClickFocus);
    // The label's mnemonic moves focus to the folder field.
    label->setBuddy(folder_);
    auto* browse = new QToolButton(box);
    browse->setObjectName(QStringLiteral("folderButton"));
    browse->setIcon(ThemeIcon("folder-open", QStyle::SP_DirOpenIcon, this));
    browse->setToolTip(QString::fromLatin1(caption::kFolderTip));
    browse->setAccessibleName(QString::fromLatin1(caption::kFolderTip));
    connect(browse, &QToolButton::clicked, this, &SongEditorWidget::ChoosePlayFolder);
    auto* row = new QHBoxLayout;
    row->addWidget(folder_, 1);
    row->addWidget(browse);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(label);
    layout->addLayout(row);
    return box;
}

// ---- Redrawing --------------------------------------------------------------------------------

void SongEditorWidget::Redraw(unsigned what) {
    // Each bit redraws only its own part. For example, a Modify that reports rows leaves the
    // folder field alone.
    if (what & kSongChangeFields) RedrawFields();
    if (what & kSongChangeRows) RedrawRows();
    // A selection the list itself made is drawn already.
    if ((what & kSongChangeSelection) && !(what & kSongChangeRows) && !forwarding_)
        RedrawSelection();
    if (what & kSongChangeEditable) {
        add_->setEnabled(logic_.Editable());
        modify_->setEnabled(logic_.Editable());
    }
    if (what & kSongChangeFolder) {
        folder_->setText(ToQt(logic_.PlayFolder()));
        folder_->setToolTip(folder_->text());
    }
    // The unsaved mark is checked after every change, whichever bits came.
    ShowModified();
}

void SongEditorWidget::ShowModified() {
    const bool modified = logic_.IsModified();
    unsavedMark_->setVisible(modified);
    // The signal is emitted only when the modified state flips, not on every redraw.
    if (modified == shownModified_) return;
    shownModified_ = modified;
    emit modifiedChanged(modified);
}

void SongEditorWidget::RedrawFields() {
    // Every slot below kSongFieldCount must have been filled by BuildSongBox and BuildStepBox.
    for (std::size_t i = 0; i < kSongFieldCount; ++i) {
        QLineEdit* edit = fields_[i];
        const QString text = ToQt(logic_.Text(static_cast<SongField>(i)));
        // Only a changed text is set, so the cursor of the field being typed in stays.
        if (edit->text() != text) edit->setText(text);
    }
    Field(SongField::FileName)->setToolTip(ToQt(logic_.FilePath()));
    kindBox_->setCurrentIndex(static_cast<int>(logic_.Kind()));
    Field(SongField::FillTime)->setEnabled(logic_.FillEnabled());
}

void SongEditorWidget::RedrawRows() {
    const std::vector<StepRow>& rows = logic_.Rows();
    redrawing_ = true;
    // A changed count (Add or Delete) rebuilds the list. For example, adding a step to 5 rows
    // rebuilds all 6.
    if (stepList_->RowCount() != static_cast<int>(rows.size())) {
        std::vector<std::vector<std::string>> cells;
        cells.reserve(rows.size());
        for (const StepRow& row : rows) cells.push_back({row.number, row.pattern, row.fill});
        stepList_->SetRows(cells);
    } else {
        // Same count (Modify): the list keeps its scroll position.
        for (int r = 0; r < stepList_->RowCount(); ++r) {
            const StepRow& row = rows[static_cast<std::size_t>(r)];
            stepList_->SetCell(r, 0, ToQt(row.number));
            stepList_->SetCell(r, 1, ToQt(row.pattern));
            stepList_->SetCell(r, 2, ToQt(row.fill));
        }
    }
    // The flag is cleared before RedrawSelection, which sets it again itself.
    redrawing_ = false;
    // For example, 6 rows give "6 / " followed by kSongMaxSteps and " steps".
    stepCount_->setText(QString::fromLatin1(caption::kSteps).arg(rows.size()).arg(kSongMaxSteps));
    RedrawSelection();
}

void SongEditorWidget::RedrawSelection() {
    const std::vector<int>& selection = logic_.Selection();
    redrawing_ = true;
    // With exactly one row, SelectOnly also makes it current and scrolls it into view.
    if (selection.size() == 1) {
        // One row (a new step, the step playing): current and scrolled into view.
        stepList_->SelectOnly(selection.front());
    } else {
        // binary_search requires logic_.Selection() in ascending order. For example, {1, 3} over 5
        // rows selects rows 1 and 3 and clears the rest; an empty selection clears all.
        for (int r = 0; r < stepList_->RowCount(); ++r)
            stepList_->SetRowSelected(r, std::binary_search(selection.begin(), selection.end(), r));
    }
    redrawing_ = false;
}

void SongEditorWidget::RedrawTransport() {
    const bool playing = player_->Playing();
    // While the song plays, the same button offers Pause.
    play_->setText(QString::fromLatin1(playing ? caption::kPause : caption::kPlay));
    play_->setToolTip(play_->text());
    play_->setIcon(playing ? ThemeIcon("media-playback-pause", QStyle::SP_MediaPause, this)
                           : ThemeIcon("media-playback-start", QStyle::SP_MediaPlay, this));
    if (loop_->isChecked() != player_->Loop()) loop_->setChecked(player_->Loop());
    // The follow timer runs only while playing, so an idle editor does no polling.
    if (playing)
        followTimer_->start();
    else
        followTimer_->stop();
}

void SongEditorWidget::FollowPlayer() {
    // When a display gate is set and it says no, this tick is skipped.
    if (displayGate_ && !displayGate_()) return;
    // The transport is also redrawn once playing has stopped, which stops this timer.
    if (player_->Refresh() || !player_->Playing()) RedrawTransport();
}

void SongEditorWidget::ShowRow(int row) {
    // A row a Ctrl+click has just taken out of the selection stays out of it.
    const QTreeWidgetItem* item = stepList_->topLevelItem(row);
    // Clicks on unselected rows are ignored, because a Ctrl+click that deselects still emits
    // clicked.
    if (item && item->isSelected()) logic_.ClickRow(row);
}

// ---- Commands ---------------------------------------------------------------------------------

void SongEditorWidget::New() {
    // The user may refuse to drop unsaved changes, and then nothing is touched.
    if (!logic_.MayDropChanges()) return;
    player_->Stop();
    logic_.New();
    RedrawTransport();
}

void SongEditorWidget::Open() {
    // A song that opens replaces the one playing; a cancelled or refused one changes nothing.
    if (!logic_.MayDropChanges()) return;
    if (logic_.Open()) player_->Stop();
    RedrawTransport();
}

void SongEditorWidget::Edit(const QString& path) {
    if (!logic_.MayDropChanges()) return;
    // The player is stopped before the song is replaced, even if the open then fails.
    player_->Stop();
    RedrawTransport();
    logic_.OpenPath(path.toStdString());
}

void SongEditorWidget::SaveAs() { logic_.SaveAs(); }

void SongEditorWidget::Add() { logic_.Add(); }

void SongEditorWidget::Modify() { logic_.Modify(); }

void SongEditorWidget::Delete() { logic_.Delete(); }

void SongEditorWidget::ChoosePlayFolder() {
    // The folder is written to the profile only when the user picked one.
    if (!logic_.BrowsePlayFolder()) return;
    app_.profile.WriteString(keys::kPathSetting, keys::kFolderForPlaySongs,
                             logic_.PlayFolder().c_str());
}

// ---- Playing ----------------------------------------------------------------------------------

void SongEditorWidget::TogglePlay() {
    // The output is made ready before playing. Tempo, channel and note table are read afresh on
    // each press, so setting changes apply the next time.
    AppSession::EnsureOutput(app_);
    PlaySettings settings;
    settings.tempo = ClampTempo(static_cast<int>(app_.settings.tempo));
    settings.channel = ClampChannel(app_.patternChannel);
    settings.table = AppSession::ReloadNoteTable(app_);
    player_->Play(settings);
    RedrawTransport();
}

void SongEditorWidget::ExportAudio() {
    const Song& song = logic_.CurrentSong();
    // An empty song is skipped without a message, unlike ExportMidi.
    if (song.empty()) return;
    PlaySettings settings;
    settings.tempo = ClampTempo(static_cast<int>(app_.settings.tempo));
    settings.channel = ClampChannel(app_.patternChannel);
    settings.table = AppSession::ReloadNoteTable(app_);
    RunPlan plan;
    if (const Status s = BuildSongRunPlan(song, logic_.PlayFolder(), settings, plan); !s) {
        // A failure with an empty message is not reported.
        if (!s.message().empty()) app_.dialogs.ShowMessage(s.message());
        return;
    }
    std::string name = song.name();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    // Spaces are trimmed from both ends of the song name. For example, "  Intro  " gives
    // "Intro.wav", and a name of only spaces gives "Song.wav".
    AudioExport::Start(app_, this, ScheduleRun(plan), (name.empty() ? "Song" : name) + ".wav");
}

void SongEditorWidget::Stop() {
    player_->Stop();
    RedrawTransport();
}

void SongEditorWidget::ExportMidi() {
    if (logic_.CurrentSong().empty()) {
        app_.dialogs.ShowMessage(msg::kSongNoItemInListBox);
        return;
    }
    const auto path = ChooseMidiFileToWrite(app_.dialogs, logic_.FilePath(), "Song");
    if (!path) return;
    PlaySettings settings;
    settings.tempo = ClampTempo(static_cast<int>(app_.settings.tempo));
    settings.channel = ClampChannel(app_.patternChannel);
    settings.table = AppSession::ReloadNoteTable(app_);
    RunPlan plan;
    Status status = BuildSongRunPlan(logic_.CurrentSong(), logic_.PlayFolder(), settings, plan);
    // One pass of the plan is written, and the export runs only if the plan was built; either
    // failure is shown below.
    if (status) status = veldo::ExportMidi(*path, ScheduleRun(RepeatPlan(plan, 1)));
    if (!status) app_.dialogs.ShowMessage(status.message());
}

}  // namespace veldo::gui
