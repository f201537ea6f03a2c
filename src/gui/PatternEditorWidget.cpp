/*
 * The pattern page. It edits one pattern through document_, shows the shown section in a grid
 * driven by controller_, and plays that section through runner_, which reads from the shared
 * source_. Every document change arrives through the subscription in DocumentChanged. That method
 * gives the source a fresh snapshot and redraws the fields under the redrawing_ flag, so the spin
 * boxes' own signals do not write back into the document. Transport changes go through
 * RedrawTransport, which starts or stops the cursor timer. The timer then drives MoveCursor for
 * the grid cursor and the position slider.
 */
#include "PatternEditorWidget.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "AppContext.h"
#include "AppSession.h"
#include "AudioExport.h"
#include "DragValueDisplay.h"
#include "GuiSupport.h"
#include "NotePropertyDialog.h"
#include "PatternGridWidget.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "player/MidiFileReader.h"
#include "player/MidiFileWriter.h"
#include "player/MidiImport.h"
#include "player/PatternPassSource.h"
#include "player/PatternSchedule.h"
#include "player/PlaySection.h"
#include "player/PlayerRunner.h"
#include "player/RunTimeline.h"

namespace veldo::gui {

// ---- Captions and tooltips of the editor's controls ----------------------------------------
namespace {
namespace caption {
constexpr std::array<const char*, 4> kSections = {"A", "A Fill", "B", "B Fill"};
constexpr char kOpen[] = "Open";
constexpr char kSave[] = "Save";
constexpr char kNew[] = "New";
constexpr char kMidiFile[] = "MIDI File";
constexpr char kImportMidi[] = "&Import MIDI File...";
constexpr char kExportMidi[] = "&Export MIDI File...";
constexpr char kLength[] = "Pattern Length:";
constexpr char kBeats[] = "(Beats)";
constexpr char kName[] = "Pattern Name:";
constexpr char kKit[] = "Kit:";
constexpr char kChannel[] = "Ch:";
constexpr char kPaint[] = "Paint";
constexpr char kZoom[] = "Zoom";
constexpr char kUndo[] = "Undo";
constexpr char kRedo[] = "Redo";
constexpr char kPlay[] = "Play";
constexpr char kPause[] = "Pause";
constexpr char kStop[] = "Stop";
constexpr char kLoop[] = "Loop";
constexpr char kExportAudio[] = "Export Audio...";
constexpr char kExportAudioTip[] =
    "Render the shown section through the built-in drum synth to a WAV or FLAC file";
constexpr char kTempo[] = "Tempo";
constexpr char kVolume[] = "Volume";
constexpr char kPosition[] = "Position";
constexpr char kNotes[] = "%1 / 300 notes";
constexpr char kMore[] = "More controls";
// The context menu, with the keys in the captions as the module's tools show them.
constexpr std::array<const char*, 6> kMenu = {
    "&Copy Line         Ctrl + C",      "Paste Line        Ctrl + V",
    "Clear Line        Ctrl + N",       "Copy All          Ctrl + Alt + C",
    "Paste All         Ctrl + Alt + V", "Clear All         Ctrl + Alt + N"};
}  // namespace caption
}  // namespace
// ---------------------------------------------------------------------------------------------

namespace {

// Auditions go out on channel 10: velocity 100 from the names, 96 from the grid.
constexpr std::uint8_t kAuditionStatus = 0x99;
constexpr int kNamesVelocity = 100;
constexpr int kNoteVelocity = 96;
// How often the play cursor moves while playing (30 ms at 100 beats per minute).
constexpr int kCursorIntervalMs = 30;

// A row of the editor's controls. When the page is narrower than the row, the controls that do
// not fit go behind the row's extension button instead of widening the page: the page's own
// scroll bar would otherwise come up under the grid's.
QToolBar* ControlRow(QWidget* parent) {
    // Fixed in place: the row cannot be dragged out or floated, so the page layout always keeps
    // both rows.
    auto* row = new QToolBar(parent);
    row->setMovable(false);
    row->setFloatable(false);
    // The buttons keep the size they have elsewhere in the window, not a toolbar's larger one.
    const int icon = row->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, row);
    row->setIconSize(QSize(icon, icon));
    // The overflow button is looked up by Qt's internal object name. If it is not found, the row
    // works the same, only without the tooltip and accessible name.
    if (auto* more = row->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setToolTip(QString::fromLatin1(caption::kMore));
        more->setAccessibleName(QString::fromLatin1(caption::kMore));
    }
    return row;
}

// The room between groups of controls.
void AddGap(QToolBar* row) {
    auto* gap = new QWidget(row);
    // A fixed 12-pixel spacer, so groups stay apart however wide the row is.
    gap->setFixedWidth(12);
    row->addWidget(gap);
}

QToolButton* ToolButton(const char* text, QIcon icon, QWidget* parent, bool checkable = false) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromLatin1(text));
    // The tooltip repeats the caption, so buttons later switched to icon-only still name
    // themselves. Callers may replace it afterwards, as Export Audio does.
    button->setToolTip(QString::fromLatin1(text));
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

PatternEditorWidget::PatternEditorWidget(AppContext& app, QWidget* parent)
    : QWidget(parent), app_(app), document_(app.dialogs), controller_(document_) {
    setObjectName(QStringLiteral("PatternEditor"));
    // The channel comes from app_.patternChannel, which SetChannel updates, so a new editor starts
    // on the last channel chosen.
    document_.SetChannel(app_.patternChannel);
    source_ = std::make_shared<PatternPassSource>();
    PlaySettings settings;
    // Tempo is program-wide and is clamped before use. The note table here is app_'s cached one;
    // TogglePlay pushes a freshly reloaded table before each play.
    settings.tempo = ClampTempo(static_cast<int>(app_.settings.tempo));
    settings.channel = document_.Channel();
    settings.kit = document_.Kit();
    settings.table = app_.noteTable;
    // The runner's send callback holds app_.port by reference, so every message the player sends
    // goes out through the application's one port.
    MidiPort& port = app_.port;
    runner_ = std::make_unique<PlayerRunner>(
        [&port](std::uint32_t message) { port.SendShortMessage(message); }, source_, settings,
        app_.playerOptions);
    // Playing stops on its own at the end of a pass without loop: redraw on the UI thread.
    runner_->SetOnStopped([this] {
        QMetaObject::invokeMethod(
            this, [this] { RedrawTransport(); }, Qt::QueuedConnection);
    });

    BuildLayout();
    BuildShortcuts();
    // The timer must exist before DocumentChanged and RedrawTransport below, both of which use it.
    cursorTimer_ = new QTimer(this);
    cursorTimer_->setInterval(kCursorIntervalMs);
    connect(cursorTimer_, &QTimer::timeout, this, &PatternEditorWidget::MoveCursor);
    // The subscription handle is kept as a member; DocumentChanged then runs for each later
    // document change.
    documentChanges_ = document_.Subscribe([this](ChangeSet changes) { DocumentChanged(changes); });
    // One call as if everything had changed, so the play snapshot, playLength_ and every field are
    // set before the first edit.
    DocumentChanged({kPatternChangeAll});
    RedrawTransport();
}

PatternEditorWidget::~PatternEditorWidget() {
    // The runner's stop callback posts to this widget: end it while the widget is whole.
    runner_.reset();
}

QAbstractButton* PatternEditorWidget::SectionButton(int section) const {
    // No range check: section must be 0 to 3, the ids given in BuildFieldsRow.
    return sections_[static_cast<std::size_t>(section)];
}
QAbstractButton* PatternEditorWidget::PlayButton() const { return play_; }
QAbstractButton* PatternEditorWidget::LoopButton() const { return loop_; }

// ---- Layout -----------------------------------------------------------------------------------

void PatternEditorWidget::BuildLayout() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The fields row is built before the tools row, and the tools row creates position_ and
    // noteCount_. The grid's lambdas and RedrawFields use these, so the grid is connected only
    // after both rows exist.
    column->addWidget(BuildFieldsRow());
    column->addWidget(BuildToolsRow());

    horizontal_ = new QScrollBar(Qt::Horizontal, this);
    vertical_ = new QScrollBar(Qt::Vertical, this);
    // The grid drives the two scroll bars it is given. They sit beside and below it in gridBox
    // instead of in a scroll area.
    grid_ = new PatternGridWidget(controller_, horizontal_, vertical_, this);
    auto* gridBox = new QWidget(this);
    auto* gridLayout = new QGridLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(grid_, 0, 0);
    gridLayout->addWidget(vertical_, 0, 1);
    gridLayout->addWidget(horizontal_, 1, 0);
    column->addWidget(gridBox, 1);

    connect(grid_, &PatternGridWidget::midiFileDropped, this, &PatternEditorWidget::ImportMidi);
    connect(grid_, &PatternGridWidget::auditionRequested, this, &PatternEditorWidget::Audition);
    // A click-to-seek moves the runner, the grid cursor and the slider together, so all three
    // agree even when playing is stopped and the timer is not running.
    connect(grid_, &PatternGridWidget::seekRequested, this, [this](std::uint32_t tick) {
        runner_->Seek(tick);
        grid_->SetCursorTick(tick, true);
        position_->setValue(static_cast<int>(tick));
    });
    // contextMenu_ is created further down; the lambda reads it only when the signal fires, after
    // construction.
    connect(grid_, &PatternGridWidget::contextMenuRequested, this,
            [this](QPoint at) { contextMenu_->popup(at); });
    noteDialog_ = new NotePropertyDialog(
        [this](const NotePtr& note, int velocity, int tick) {
            document_.ApplyNoteProperty(note, velocity, tick);
        },
        this);
    connect(grid_, &PatternGridWidget::notePropertyRequested, this, [this](QPoint at) {
        // The dialog is opened with the controller's current selection. With no note selected it
        // shows disabled fields, and OK applies nothing.
        noteDialog_->ShowFor(controller_.SelectedNote(), controller_.SelectedNoteProperty(), at);
    });

    contextMenu_ = new QMenu(this);
    // The order of these commands must match caption::kMenu entry for entry, because both are read
    // with the same index i.
    const std::array<void (PatternGridController::*)(), 6> commands = {
        &PatternGridController::CopyLine,  &PatternGridController::PasteLine,
        &PatternGridController::ClearLine, &PatternGridController::CopyAll,
        &PatternGridController::PasteAll,  &PatternGridController::ClearAll};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        QAction* action = contextMenu_->addAction(QString::fromLatin1(caption::kMenu[i]));
        const auto command = commands[i];
        connect(action, &QAction::triggered, this, [this, command] { (controller_.*command)(); });
        // The separator goes after the third entry, between the line commands and the
        // whole-pattern commands.
        if (i == 2) contextMenu_->addSeparator();
    }
}

QWidget* PatternEditorWidget::BuildFieldsRow() {
    QToolBar* row = ControlRow(this);

    // QButtonGroup is exclusive by default, so exactly one section button stays checked. Ids 0 to
    // 3 double as section indexes for ShowSection and sections_.
    auto* group = new QButtonGroup(row);
    for (int s = 0; s < 4; ++s) {
        auto* button = new QPushButton(
            QString::fromLatin1(caption::kSections[static_cast<std::size_t>(s)]), row);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("Section%1").arg(s));
        group->addButton(button, s);
        row->addWidget(button);
        sections_[static_cast<std::size_t>(s)] = button;
    }
    // idClicked fires only on user clicks, not on the setChecked in RedrawFields, so redrawing
    // never calls ShowSection.
    connect(group, &QButtonGroup::idClicked, this, [this](int s) { document_.ShowSection(s); });
    AddGap(row);

    auto* lengthLabel = new QLabel(QString::fromLatin1(caption::kLength), row);
    length_ = new QLineEdit(row);
    length_->setObjectName(QStringLiteral("PatternLength"));
    length_->setMaximumWidth(56);
    length_->setMaxLength(4);  // kMaxTypedLength
    lengthLabel->setBuddy(length_);
    connect(length_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only on typing, not on setText. If the document refuses the text, the
        // field is reset to the document's length text at once.
        if (!document_.SetLengthText(text.toStdString()))
            length_->setText(ToQt(document_.LengthText()));
    });
    // Finishing the edit, by Enter or focus loss, tells the document the typed length is complete.
    connect(length_, &QLineEdit::editingFinished, this, [this] { document_.EndLengthTyping(); });
    row->addWidget(lengthLabel);
    row->addWidget(length_);
    row->addWidget(new QLabel(QString::fromLatin1(caption::kBeats), row));
    AddGap(row);

    auto* nameLabel = new QLabel(QString::fromLatin1(caption::kName), row);
    name_ = new QLineEdit(row);
    name_->setObjectName(QStringLiteral("PatternName"));
    // On a narrow window the name still shows a few letters.
    name_->setMinimumWidth(FieldWidth(name_, QChar('M'), 5));
    nameLabel->setBuddy(name_);
    // textEdited rather than textChanged, so the setText in RedrawFields does not echo the name
    // back into the document.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { document_.SetName(text.toStdString()); });
    row->addWidget(nameLabel);
    row->addWidget(name_);
    AddGap(row);

    auto* kitLabel = new QLabel(QString::fromLatin1(caption::kKit), row);
    kit_ = new QSpinBox(row);
    kit_->setObjectName(QStringLiteral("Kit"));
    kit_->setRange(kMinKit, kMaxKit);
    kitLabel->setBuddy(kit_);
    // valueChanged also fires on setValue, so the redrawing_ guard keeps RedrawFields from
    // re-entering the document. The runner is given the document's Kit after the text is applied,
    // not the raw spin-box value.
    connect(kit_, &QSpinBox::valueChanged, this, [this](int kit) {
        if (redrawing_) return;
        document_.SetKitText(std::to_string(kit));
        runner_->SetKit(document_.Kit());
    });
    row->addWidget(kitLabel);
    row->addWidget(kit_);

    auto* channelLabel = new QLabel(QString::fromLatin1(caption::kChannel), row);
    channel_ = new QSpinBox(row);
    channel_->setObjectName(QStringLiteral("Channel"));
    channel_->setRange(1, kPatternMaxChannel);
    channelLabel->setBuddy(channel_);
    connect(channel_, &QSpinBox::valueChanged, this, [this](int channel) {
        // Same guard as the kit: only user changes reach SetChannel.
        if (!redrawing_) SetChannel(channel);
    });
    row->addWidget(channelLabel);
    row->addWidget(channel_);
    AddGap(row);

    // The file's name and the unsaved mark beside it, in one piece: the mark comes and goes on
    // its own, which a row's item may not.
    auto* file = new QWidget(row);
    auto* fileLayout = new QHBoxLayout(file);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileName_ = new QLabel(file);
    fileName_->setObjectName(QStringLiteral("FileName"));
    fileName_->setMinimumWidth(90);
    fileName_->setStyleSheet(QStringLiteral("color: #5A646E;"));
    fileLayout->addWidget(fileName_);
    unsavedMark_ = MakeUnsavedMark(file);
    fileLayout->addWidget(unsavedMark_);
    row->addWidget(file);
    return row;
}

QWidget* PatternEditorWidget::BuildToolsRow() {
    QToolBar* row = ControlRow(this);

    auto* open = ToolButton(caption::kOpen,
                            ThemeIcon("document-open", QStyle::SP_DialogOpenButton, this), row);
    auto* save = ToolButton(caption::kSave,
                            ThemeIcon("document-save", QStyle::SP_DialogSaveButton, this), row);
    auto* fresh =
        ToolButton(caption::kNew, ThemeIcon("document-new", QStyle::SP_FileIcon, this), row);
    connect(open, &QToolButton::clicked, this, &PatternEditorWidget::Open);
    connect(save, &QToolButton::clicked, this, &PatternEditorWidget::Save);
    connect(fresh, &QToolButton::clicked, this, &PatternEditorWidget::New);
    // Taking a MIDI file into the shown section, and writing the section as one.
    midiFile_ = ToolButton(caption::kMidiFile,
                           ThemeIcon("audio-x-generic", QStyle::SP_FileLinkIcon, this), row);
    midiFile_->setObjectName(QStringLiteral("MidiFile"));
    // InstantPopup: a click opens the menu directly; the button itself has no action.
    midiFile_->setPopupMode(QToolButton::InstantPopup);
    auto* midiMenu = new QMenu(midiFile_);
    // The menu passes no path, so ImportMidi asks for a file. A drop on the grid passes the
    // dropped path instead.
    midiMenu->addAction(QString::fromLatin1(caption::kImportMidi), this, [this] { ImportMidi(); });
    midiMenu->addAction(QString::fromLatin1(caption::kExportMidi), this,
                        &PatternEditorWidget::ExportMidi);
    midiFile_->setMenu(midiMenu);
    // Added to the row in New, Open, Save order, which differs from creation order.
    for (auto* b : {fresh, open, save, midiFile_}) row->addWidget(b);
    fresh->setObjectName(QStringLiteral("New"));
    open->setObjectName(QStringLiteral("Open"));
    save->setObjectName(QStringLiteral("Save"));
    AddGap(row);

    paint_ = ToolButton(caption::kPaint, ThemeIcon("draw-freehand", QStyle::SP_ArrowRight, this),
                        row, true);
    zoom_ = ToolButton(caption::kZoom,
                       ThemeIcon("zoom-in", QStyle::SP_FileDialogContentsView, this), row, true);
    paint_->setObjectName(QStringLiteral("PaintTool"));
    zoom_->setObjectName(QStringLiteral("ZoomTool"));
    auto* tools = new QButtonGroup(row);
    tools->addButton(paint_);
    tools->addButton(zoom_);
    // Paint is checked before the toggled connections exist, so this does not call SetTool on the
    // controller.
    paint_->setChecked(true);
    // Only the button turning on acts. The exclusive group also toggles the other one off, which
    // must not set a tool.
    connect(paint_, &QToolButton::toggled, this, [this](bool on) {
        if (on) controller_.SetTool(PatternTool::Paint);
    });
    connect(zoom_, &QToolButton::toggled, this, [this](bool on) {
        if (on) controller_.SetTool(PatternTool::Zoom);
    });
    undo_ = ToolButton(caption::kUndo, ThemeIcon("edit-undo", QStyle::SP_ArrowBack, this), row);
    redo_ = ToolButton(caption::kRedo, ThemeIcon("edit-redo", QStyle::SP_ArrowForward, this), row);
    undo_->setObjectName(QStringLiteral("Undo"));
    redo_->setObjectName(QStringLiteral("Redo"));
    connect(undo_, &QToolButton::clicked, this, &PatternEditorWidget::Undo);
    connect(redo_, &QToolButton::clicked, this, &PatternEditorWidget::Redo);
    for (auto* b : {paint_, zoom_, undo_, redo_}) row->addWidget(b);
    // The row fits a window 1280 pixels wide beside the function bar: the file and history
    // commands show their icons alone, their captions in the tips and to screen readers.
    for (QToolButton* b : {fresh, open, save, midiFile_, undo_, redo_}) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAccessibleName(b->text());
    }
    AddGap(row);

    play_ = ToolButton(caption::kPlay,
                       ThemeIcon("media-playback-start", QStyle::SP_MediaPlay, this), row);
    stop_ = ToolButton(caption::kStop, ThemeIcon("media-playback-stop", QStyle::SP_MediaStop, this),
                       row);
    loop_ =
        ToolButton(caption::kLoop,
                   ThemeIcon("media-playlist-repeat", QStyle::SP_BrowserReload, this), row, true);
    play_->setObjectName(QStringLiteral("Play"));
    stop_->setObjectName(QStringLiteral("Stop"));
    loop_->setObjectName(QStringLiteral("Loop"));
    connect(play_, &QToolButton::clicked, this, &PatternEditorWidget::TogglePlay);
    connect(stop_, &QToolButton::clicked, this, &PatternEditorWidget::Stop);
    // Loop is passed straight to the runner. Whether a pass ends playing, and so triggers the stop
    // callback, depends on it.
    connect(loop_, &QToolButton::toggled, this, [this](bool on) { runner_->SetLoop(on); });
    for (auto* b : {play_, stop_, loop_}) row->addWidget(b);
    auto* exportAudio = ToolButton(caption::kExportAudio,
                                   ThemeIcon("audio-x-generic", QStyle::SP_MediaVolume, this), row);
    exportAudio->setObjectName(QStringLiteral("ExportAudio"));
    exportAudio->setToolTip(QString::fromLatin1(caption::kExportAudio) + QStringLiteral(": ") +
                            QString::fromLatin1(caption::kExportAudioTip));
    // The row is as wide as the window may be narrow: the icon alone, its caption in the tip.
    exportAudio->setToolButtonStyle(Qt::ToolButtonIconOnly);
    exportAudio->setAccessibleName(QString::fromLatin1(caption::kExportAudio));
    connect(exportAudio, &QToolButton::clicked, this, &PatternEditorWidget::ExportAudio);
    row->addWidget(exportAudio);

    tempo_ = new DragValueDisplay(QString::fromLatin1(caption::kTempo), kMinTempo, kMaxTempo, row);
    tempo_->setObjectName(QStringLiteral("Tempo"));
    tempo_->SetValue(ClampTempo(static_cast<int>(app_.settings.tempo)));
    connect(tempo_, &DragValueDisplay::valueDragged, this, [this](int tempo) {
        // One tempo for the whole program: the song player plays at it too.
        app_.settings.tempo = static_cast<std::uint32_t>(tempo);
        runner_->SetTempo(tempo);
    });
    volume_ = new DragValueDisplay(QString::fromLatin1(caption::kVolume), 0, kMaxVolume, row);
    volume_->setObjectName(QStringLiteral("Volume"));
    volume_->SetValue(kMaxVolume);
    connect(volume_, &DragValueDisplay::valueDragged, this, [this](int volume) {
        // Output is ensured before the volume change, so the runner has a port to send through.
        AppSession::EnsureOutput(app_);
        runner_->SetVolume(volume);
    });
    row->addWidget(tempo_);
    row->addWidget(volume_);

    position_ = new QSlider(Qt::Horizontal, row);
    position_->setObjectName(QStringLiteral("Position"));
    position_->setToolTip(QString::fromLatin1(caption::kPosition));
    position_->setMinimumWidth(120);
    // The runner is held while the slider is down and released on release, so a drag seeks without
    // playback moving the position underneath it.
    connect(position_, &QSlider::sliderPressed, this, [this] { runner_->SetHold(true); });
    connect(position_, &QSlider::sliderMoved, this, [this](int tick) {
        // The cursor never passes the end of the shown section's length.
        const int length = document_.ShownLength();
        // The limit is the shown length in beats, clamped to 0..kMaxTypedLength, times
        // kTicksPerBeat, plus one tick. A length of 4 allows up to 4*kTicksPerBeat+1; a negative
        // length allows only 0 or 1.
        const int limit =
            std::clamp(length, 0, kMaxTypedLength) * static_cast<int>(kTicksPerBeat) + 1;
        const auto at = static_cast<std::uint32_t>(std::clamp(tick, 0, limit));
        runner_->Seek(at);
        grid_->SetCursorTick(at, true);
    });
    connect(position_, &QSlider::sliderReleased, this, [this] { runner_->SetHold(false); });
    row->addWidget(position_);

    noteCount_ = new QLabel(row);
    noteCount_->setObjectName(QStringLiteral("NoteCount"));
    noteCount_->setStyleSheet(QStringLiteral("color: #5A646E;"));
    row->addWidget(noteCount_);
    return row;
}

void PatternEditorWidget::BuildShortcuts() {
    const auto add = [this](QKeySequence keys, auto slot) {
        auto* shortcut = new QShortcut(keys, this);
        // WidgetWithChildrenShortcut: the keys act only while focus is inside this editor, so
        // other pages' identical keys do not reach it. Ctrl+N here clears a line; it is not New.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    const std::array<std::pair<QKeySequence, void (PatternGridController::*)()>, 6> keys = {{
        {QKeySequence(Qt::CTRL | Qt::Key_C), &PatternGridController::CopyLine},
        {QKeySequence(Qt::CTRL | Qt::Key_V), &PatternGridController::PasteLine},
        {QKeySequence(Qt::CTRL | Qt::Key_N), &PatternGridController::ClearLine},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), &PatternGridController::CopyAll},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V), &PatternGridController::PasteAll},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N), &PatternGridController::ClearAll},
    }};
    for (const auto& [sequence, command] : keys)
        add(sequence, [this, command = command] { (controller_.*command)(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { document_.Undo(); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { document_.Redo(); });
}

// ---- Buttons ----------------------------------------------------------------------------------

void PatternEditorWidget::Undo() { document_.Undo(); }

void PatternEditorWidget::Redo() { document_.Redo(); }

bool PatternEditorWidget::MayDropChanges() {
    // The document gets the program-wide tempo, the same value Save passes. A false result stops
    // the caller before anything changes.
    return document_.MayDropChanges(static_cast<int>(app_.settings.tempo));
}

void PatternEditorWidget::New() {
    if (!MayDropChanges()) return;
    // Playing stops before the document is replaced, so the runner never plays from the old
    // section after New.
    runner_->Stop();
    document_.New();
    AppSession::EnsureOutput(app_);
    noteDialog_->hide();
    RedrawTransport();
}

void PatternEditorWidget::Open() {
    if (!MayDropChanges()) return;
    // Opening gets a freshly reloaded note table; Loaded runs only when the document reports
    // success.
    if (document_.Open(AppSession::ReloadNoteTable(app_))) Loaded();
}

void PatternEditorWidget::Edit(const QString& path) {
    if (!MayDropChanges()) return;
    if (document_.Edit(path.toStdString(), AppSession::ReloadNoteTable(app_))) Loaded();
}

void PatternEditorWidget::Loaded() {
    // The pattern that played is gone: playing stops, as New stops it.
    runner_->Stop();
    // Sync follows Stop so the runner's state matches the stop before RedrawTransport reads it, as
    // in Stop below.
    runner_->Sync();
    noteDialog_->hide();
    RedrawTransport();
}

void PatternEditorWidget::Save() { document_.Save(static_cast<int>(app_.settings.tempo)); }

void PatternEditorWidget::ImportMidi(const QString& dropped) {
    std::string path = dropped.toStdString();
    // An empty argument means the menu command, so the user picks a file. Cancelling that choice
    // changes nothing.
    if (path.empty()) {
        const auto chosen = app_.dialogs.ChooseOpenFile(msg::kImportFilter);
        if (!chosen) return;
        path = *chosen;
    }
    MidiFileContents file;
    // A file that cannot be read is reported, and the document and player stay untouched.
    if (const Status status = ReadMidiFile(path, file); !status) {
        app_.dialogs.ShowMessage(status.message());
        return;
    }
    // The drums are taken from the pattern's channel ("Ch:", 10 unless changed).
    const MidiImport import =
        ImportMidiNotes(file, document_.Channel(), AppSession::ReloadNoteTable(app_));
    std::string report;
    // Each report line ends with a newline, so a failing check shows the report first and then its
    // reason in one message.
    for (const std::string& line : ImportReport(import)) report += line + "\n";
    if (const Status status = CheckMidiImport(import, document_.ShownSection(), FileNameOf(path));
        !status) {
        app_.dialogs.ShowMessage(report + status.message());
        return;
    }
    // A new pattern with nothing done to it yet (no file, no change since New) takes the file's
    // tempo, as a new pattern file does.
    const bool fresh = document_.FilePath().empty() && !document_.IsModified();
    runner_->Stop();
    // If the document refuses the section, nothing more happens; playing has already been stopped.
    if (!document_.ReplaceShownSection(import.section)) return;
    if (fresh) {
        // A fresh pattern takes the file's tempo in all three places: the program setting, the
        // tempo display and the runner.
        app_.settings.tempo = static_cast<std::uint32_t>(import.tempo);
        tempo_->SetValue(import.tempo);
        runner_->SetTempo(import.tempo);
    }
    noteDialog_->hide();
    RedrawTransport();
    if (!report.empty()) {
        // The last newline is dropped. An empty report, meaning no lines, shows no message at all.
        report.pop_back();
        app_.dialogs.ShowMessage(report, MessageKind::Info);
    }
}

RunSchedule PatternEditorWidget::ShownSectionRun() {
    PlaySettings settings;
    settings.tempo = ClampTempo(static_cast<int>(app_.settings.tempo));
    settings.channel = document_.Channel();
    settings.kit = document_.Kit();
    settings.volume = runner_->Volume();
    settings.table = AppSession::ReloadNoteTable(app_);
    // Built with the same channel, kit, clamped tempo and runner volume that playing uses, and a
    // freshly reloaded table. Both MIDI and audio export render from this one run.
    return ScheduleRun(PatternRunPlan(SnapshotSection(document_.Section()), settings, 0, 1));
}

void PatternEditorWidget::ExportMidi() {
    const auto path = ChooseMidiFileToWrite(app_.dialogs, document_.FilePath(), "Pattern");
    if (!path) return;
    // Cancelling the file choice writes nothing; a failed write is only reported.
    if (const Status status = veldo::ExportMidi(*path, ShownSectionRun()); !status)
        app_.dialogs.ShowMessage(status.message());
}

// ---- Playing ----------------------------------------------------------------------------------

void PatternEditorWidget::TogglePlay() {
    // Current table, kit, channel and tempo are all pushed before toggling, so play uses what is
    // set now even if paths or settings changed elsewhere.
    AppSession::EnsureOutput(app_);
    runner_->SetNoteTable(AppSession::ReloadNoteTable(app_));
    runner_->SetKit(document_.Kit());
    runner_->SetChannel(document_.Channel());
    runner_->SetTempo(static_cast<int>(app_.settings.tempo));
    runner_->TogglePlay();
    runner_->Sync();
    RedrawTransport();
}

void PatternEditorWidget::ExportAudio() {
    // The file name suggested for the export is the shown section's caption plus ".wav": section 1
    // gives "A Fill.wav".
    const std::string name =
        std::string(caption::kSections[static_cast<std::size_t>(document_.ShownSection())]) +
        ".wav";
    AudioExport::Start(app_, this, ShownSectionRun(), name);
}

void PatternEditorWidget::Stop() {
    runner_->Stop();
    runner_->Sync();
    RedrawTransport();
}

void PatternEditorWidget::RedrawTransport() {
    const PlayState state = runner_->State();
    const bool playing = state == PlayState::kPlaying;
    play_->setText(QString::fromLatin1(playing ? caption::kPause : caption::kPlay));
    play_->setIcon(playing ? ThemeIcon("media-playback-pause", QStyle::SP_MediaPause, this)
                           : ThemeIcon("media-playback-start", QStyle::SP_MediaPlay, this));
    // The timer runs whenever playing is not stopped, paused included. MoveCursor is then called
    // once at once, so the cursor lands without waiting a tick.
    if (state == PlayState::kStopped)
        cursorTimer_->stop();
    else
        cursorTimer_->start();
    MoveCursor();
}

void PatternEditorWidget::MoveCursor() {
    // If a display gate is set and it says no, the cursor is not moved this time.
    if (displayGate_ && !displayGate_()) return;
    const std::uint32_t tick = runner_->CursorTicks();
    // The view scrolls to follow the cursor only while playing, so a paused or stopped view stays
    // where the user left it.
    if (runner_->State() == PlayState::kPlaying) controller_.ScrollToShow(tick, grid_->width());
    grid_->SetCursorTick(tick, true);
    // The slider is not moved while the user holds it, so a drag is not fought by playback.
    if (!position_->isSliderDown()) position_->setValue(static_cast<int>(tick));
    // This is how a pass that ends on its own also stops the timer.
    if (runner_->State() == PlayState::kStopped) cursorTimer_->stop();
}

void PatternEditorWidget::Audition(int row, AuditionSource source) {
    AppSession::EnsureOutput(app_);
    // Auditions from the grid use a freshly reloaded table and velocity 96; those from the names
    // use app_'s cached table and velocity 100.
    const NoteTable& table =
        source == AuditionSource::Note ? AppSession::ReloadNoteTable(app_) : app_.noteTable;
    const int velocity = source == AuditionSource::Note ? kNoteVelocity : kNamesVelocity;
    // row indexes the table directly, and its entry becomes the data byte of the note-on sent on
    // the audition status.
    const std::uint8_t note = DataByte(table[static_cast<std::size_t>(row)]);
    app_.port.SendShortMessage(
        ShortMessage(kAuditionStatus, note, static_cast<std::uint8_t>(velocity)));
    emit auditioned(row, velocity);
}

void PatternEditorWidget::SetChannel(int channel) {
    // The document turns the number into its channel, and that result, not the raw value, is
    // remembered in app_ for the next editor and given to the runner.
    document_.SetChannelText(std::to_string(channel));
    app_.patternChannel = document_.Channel();
    runner_->SetChannel(document_.Channel());
}

// ---- Redrawing --------------------------------------------------------------------------------

void PatternEditorWidget::DocumentChanged(ChangeSet changes) {
    // Only changes that alter what is played rebuild the snapshot; other changes only redraw the
    // fields.
    if (changes.Has(kPatternChangeNotes | kPatternChangeLengths | kPatternChangeSection |
                    kPatternChangeReplaced)) {
        // The player gets its own const copy behind a shared pointer, so later edits to the
        // document do not change a section it is already reading.
        auto section = std::make_shared<const PlaySection>(SnapshotSection(document_.Section()));
        // Stored before RedrawFields, which uses it as the slider's range.
        playLength_ = PlayLengthTicks(*section);
        source_->SetSection(std::move(section));
        // Heard from where playing is, not only from the next pass.
        runner_->SourceChanged();
    }
    RedrawFields();
}

void PatternEditorWidget::RedrawFields() {
    // Set while the fields are written, so the kit and channel valueChanged handlers ignore these
    // programmatic changes.
    redrawing_ = true;
    sections_[static_cast<std::size_t>(document_.ShownSection())]->setChecked(true);
    // The text is rewritten only when it differs, which keeps the caret while typing. An empty
    // field is left empty when the document's length is "0", so the user can clear the field and
    // type anew.
    if (length_->text().toStdString() != document_.LengthText() &&
        !(length_->text().isEmpty() && document_.LengthText() == "0"))
        length_->setText(ToQt(document_.LengthText()));
    if (name_->text().toStdString() != document_.Name()) name_->setText(ToQt(document_.Name()));
    kit_->setValue(document_.Kit());
    channel_->setValue(document_.Channel());
    const std::string& path = document_.FilePath();
    // The label shows only the file name and the tooltip the full path; both are empty for an
    // unsaved pattern.
    fileName_->setText(ToQt(path.empty() ? std::string() : FileNameOf(path)));
    fileName_->setToolTip(ToQt(path));
    undo_->setEnabled(document_.CanUndo());
    redo_->setEnabled(document_.CanRedo());
    // The step each would take: "Undo Paint".
    undo_->setToolTip(ToQt(document_.UndoText()) + QStringLiteral(" (Ctrl+Z)"));
    redo_->setToolTip(ToQt(document_.RedoText()) + QStringLiteral(" (Ctrl+Shift+Z)"));
    position_->setRange(0, static_cast<int>(playLength_));
    // The count comes from the document; the 300 in the caption is fixed text.
    noteCount_->setText(QString::fromLatin1(caption::kNotes).arg(document_.NoteCount()));
    redrawing_ = false;
    ShowModified();
}

void PatternEditorWidget::ShowModified() {
    const bool modified = document_.IsModified();
    // The mark's visibility is set on every redraw, but modifiedChanged is emitted only when the
    // state differs from the last one emitted.
    unsavedMark_->setVisible(modified);
    if (modified == shownModified_) return;
    shownModified_ = modified;
    emit modifiedChanged(modified);
}

QAbstractButton* PatternEditorWidget::UndoButton() const { return undo_; }
QAbstractButton* PatternEditorWidget::RedoButton() const { return redo_; }

}  // namespace veldo::gui
