// The built-in drum synth in the window: the Midi Device dialog's "Play through" choice and its
// setting, the demo playing through the synth, a soundfont that cannot be read told once,
// Customize's Sound and Soundfont, and "Export Audio..." on the Pattern and Song pages. The
// synth hears everything but no sound card is used (GuiProgram turns it off).

#include <sndfile.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "CustomizeDialog.h"
#include "DeviceFilePageWidget.h"
#include "GuiTestProgram.h"
#include "MidiDeviceDialog.h"
#include "PageView.h"
#include "PatternEditorWidget.h"
#include "PatternGridWidget.h"
#include "SongEditorWidget.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"
#include "pattern/PatternFile.h"
#include "pattern/PatternGrid.h"
#include "song/Song.h"
#include "song/SongFile.h"
#include "song/SongStep.h"
#include "synth/SoundfontChoice.h"

namespace veldo::gui {
namespace {

using namespace veldo::test;

// An unreadable or missing file gives an empty string, so a later find reports npos instead of
// reading an empty optional.
std::string ReadText(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The frames of a 16-bit stereo sound file; -1 when it is not one.
long StereoFrames(const std::string& path) {
    // SF_INFO starts zeroed, as libsndfile expects when opening a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return -1;
    // Only the header fields filled into info are needed, so the file is closed at once.
    sf_close(file);
    // The submask keeps the sample encoding and ignores the container, so the WAV and FLAC exports
    // both pass this check.
    const bool stereo16 =
        info.channels == 2 && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    return stereo16 ? static_cast<long>(info.frames) : -1;
}

// A pattern whose Main A holds two notes a beat apart and whose A Fill is empty.
bool WriteTwoNotePattern(const std::string& path) {
    CPattern pattern;
    PatternAttributes attributes;
    attributes.length = {2, 1, 1, 1};
    pattern.Section(kMainA).Add(0, 0, std::make_shared<CNote>(0, 100));
    pattern.Section(kMainA).Add(1, 1, std::make_shared<CNote>(192, 100));
    // True only when SavePattern reports success; callers wrap it in QVERIFY.
    return SavePattern(pattern, attributes, path).ok();
}

}  // namespace

// init gives each test a fresh GuiProgram with fake MIDI ports and stored port choices; cleanup
// destroys it.
class TestBuiltInSynth : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GuiProgram> program;

    // The Pattern page's editor of the shown window.
    PatternEditorWidget* PatternEditor() {
        // The window is sized, shown and exposed before the page is picked so grid clicks land on
        // drawn rows; null comes back when exposure fails or the page or editor is not of the
        // expected type.
        program->window->resize(1300, 900);
        program->window->show();
        if (!QTest::qWaitForWindowExposed(program->window.get())) return nullptr;
        program->window->SelectPage(kPatternPage);
        auto* page = qobject_cast<DeviceFilePageWidget*>(program->window->Page(kPatternPage));
        return page ? qobject_cast<PatternEditorWidget*>(page->Editor()) : nullptr;
    }
    // Auditions row 4 from the pad-name column, as a click there does.
    static void Audition(PatternEditorWidget* editor) {
        // The point is x 40 in the pad-name column and y 5 pixels into row 4 (rows count from 0),
        // built from the grid's constants and mapped through FromEditor.
        QTest::mouseClick(editor->Grid(), Qt::LeftButton, {},
                          PatternGridWidget::FromEditor(
                              40, PatternGrid::kRowsTop + PatternGrid::kRowHeight * 4 + 5));
    }
    // Closes the window as the user does (Yes to the question): the settings are written.
    void CloseWindow() {
        // The Yes is scripted first because closing asks a question, and the answer lets the
        // settings be written.
        program->dialogs.AnswerYesNo(true);
        QVERIFY(program->window->close());
    }
    void ChoosePlayThrough(bool synth) {
        // The watcher acts on the modal dialog while it is open: it clicks the chosen source and
        // accepts; seen counts the dialogs it met.
        ModalWatch<MidiDeviceDialog> watch([synth](MidiDeviceDialog* d) {
            (synth ? d->SynthButton() : d->ModuleButton())->click();
            d->accept();
        });
        program->window->OpenMidiDeviceDialog();
        QCOMPARE(watch.seen, 1);
    }

private slots:
    // Without this, closing the window in CloseWindow would quit the application before the test
    // starts the program again.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        program = std::make_unique<GuiProgram>();
        // Port names match those stored in Cnfg_Pro.ini so the startup ports can be opened.
        program->fake.outputs = {"Module Out"};
        program->fake.inputs = {"Module In"};
        // The module's ports were chosen before (the fake backend has no module that would
        // answer a search).
        program->home.write("Cnfg_Pro.ini",
                            std::string("[MidiDevice]\nMidiIn=0\nMidiOut=0\nMidiInName=Module In\n"
                                        "MidiOutName=Module Out\n"));
    }
    void cleanup() { program.reset(); }

    void playThroughIsChosenInTheMidiDeviceDialogAndRemembered() {
        program->Start();
        program->OpenStartupPorts();
        // The soundfont is set after Start so it overrides whatever the program loaded.
        program->app().settings.soundfont = kSmallSystemSoundfont;
        PatternEditorWidget* editor = PatternEditor();
        QVERIFY(editor);
        {
            ModalWatch<MidiDeviceDialog> watch([](MidiDeviceDialog* d) {
                // Before any choice the module is the play-through target.
                QVERIFY(d->ModuleButton()->isChecked());
                QCOMPARE(d->SynthButton()->text(), QStringLiteral("Built-in Drum Synth"));
                d->reject();
            });
            program->window->OpenMidiDeviceDialog();
            QCOMPARE(watch.seen, 1);
        }
        Audition(editor);
        // Through the module one audition sends exactly one short MIDI message to the fake output.
        QCOMPARE(program->fake.Shorts().size(), std::size_t{1});

        ChoosePlayThrough(true);
        QVERIFY(program->app().playThroughSynth);
        // Cleared so the next check counts only the audition made in synth mode.
        program->fake.ClearShorts();
        Audition(editor);
        // In synth mode no short message reaches the port; the synth's active voices show where
        // the note went.
        QVERIFY(program->fake.Shorts().empty());
        DrumSynth* synth = program->app().synth->Synth();
        QVERIFY(synth);
        QVERIFY(synth->ActiveVoices() > 0);
        // File transfers keep the module's ports.
        QVERIFY(program->app().port.IsOutputOpen());

        CloseWindow();
        // The raw ini text must hold the section header followed directly by the key line.
        QVERIFY(ReadText(program->ini()).find("[Sound]\nPlayThrough=Synth") != std::string::npos);
        // Starting again reads the ini just written, so the synth choice comes back.
        program->Start();
        QVERIFY(program->app().playThroughSynth);
        ChoosePlayThrough(false);
        QVERIFY(!program->app().playThroughSynth);
        CloseWindow();
        // After switching back to the module and closing, the stored value reads "Module".
        QCOMPARE(SettingsProfile(program->ini()).GetString("Sound", "PlayThrough", ""),
                 std::string("Module"));
        QVERIFY(program->dialogs.Messages().empty());
    }

    void theDemoPlaysThroughTheSynth() {
        // Start(true) runs the demo, which turns play-through to the synth without the dialog.
        program->Start(true);
        program->OpenStartupPorts();
        QVERIFY(program->app().playThroughSynth);
        program->app().settings.soundfont = kSmallSystemSoundfont;
        PatternEditorWidget* editor = PatternEditor();
        QVERIFY(editor);
        QVERIFY(WriteTwoNotePattern(program->home.file("Two.ptn")));
        editor->Edit(QString::fromStdString(program->home.file("Two.ptn")));
        editor->TogglePlay();
        DrumSynth* synth = program->app().synth->Synth();
        QVERIFY(synth);
        // Playback is asynchronous, so the check retries for up to five seconds until a voice
        // sounds.
        QTRY_VERIFY_WITH_TIMEOUT(synth->ActiveVoices() > 0, 5000);
        editor->Stop();
        // The demo's choice is not the user's: it is not stored.
        CloseWindow();
        QCOMPARE(SettingsProfile(program->ini()).GetString("Sound", "PlayThrough", ""),
                 std::string("Module"));
    }

    void aSoundfontThatCannotBeReadIsToldOnce() {
        program->Start(true);
        program->OpenStartupPorts();
        const std::string missing = program->home.file("missing.sf2");
        // A path in the test home that was never written.
        program->app().settings.soundfont = missing;
        PatternEditorWidget* editor = PatternEditor();
        QVERIFY(editor);
        // Two auditions and a play each need the soundfont, yet exactly one message is expected.
        Audition(editor);
        Audition(editor);
        editor->TogglePlay();
        editor->Stop();
        // The message is the unreadable prefix, the path and the package tail joined without
        // separators.
        const std::vector<std::string> expected = {std::string(msg::kSoundfontUnreadable) +
                                                   missing + std::string(msg::kSoundfontPackage)};
        QCOMPARE(program->dialogs.Messages(), expected);
    }

    void customizeStoresTheSoundAndTheSoundfont() {
        program->Start();
        const std::string chosen = program->home.file("Kit.sf2");
        program->dialogs.AnswerFile(chosen);
        ModalWatch<CustomizeDialog> watch([](CustomizeDialog* d) {
            // Defaults: the first sound driver entry and an empty soundfont field.
            QCOMPARE(d->SoundBox()->currentIndex(), 0);
            QVERIFY(d->SoundfontField()->text().isEmpty());
            d->SoundBox()->setCurrentIndex(d->SoundBox()->findText(QStringLiteral("ALSA")));
            // Browse takes the scripted file answer and fills the field.
            d->findChild<QPushButton*>(QStringLiteral("SoundfontBrowse"))->click();
            d->accept();
        });
        program->window->OpenCustomizeDialog();
        QCOMPARE(watch.seen, 1);
        // The "ALSA" entry is stored as "alsa", in memory and in the ini alike.
        QCOMPARE(program->app().settings.audioDriver, std::string("alsa"));
        QCOMPARE(program->app().settings.soundfont, chosen);
        SettingsProfile stored(program->ini());
        QCOMPARE(stored.GetString("Sound", "AudioDriver", ""), std::string("alsa"));
        QCOMPARE(stored.GetString("Sound", "Soundfont", ""), chosen);
        // PlayThrough is written as "Module" even though the dialog never touched it.
        QCOMPARE(stored.GetString("Sound", "PlayThrough", ""), std::string("Module"));
    }

    void exportAudioWritesTheShownSection() {
        program->Start();
        program->app().settings.soundfont = kSmallSystemSoundfont;
        PatternEditorWidget* editor = PatternEditor();
        QVERIFY(editor);
        QVERIFY(WriteTwoNotePattern(program->home.file("Two.ptn")));
        editor->Edit(QString::fromStdString(program->home.file("Two.ptn")));
        const std::string target = program->home.file("Two A.wav");
        program->dialogs.AnswerFile(target);
        auto* button = editor->findChild<QToolButton*>(QStringLiteral("ExportAudio"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Export Audio..."));
        button->click();
        // The progress dialog exists right after the click, so export runs in the background; the
        // wait allows it up to twenty seconds to finish.
        QVERIFY(editor->findChild<QProgressDialog*>(QStringLiteral("AudioExportProgress")));
        QTRY_VERIFY_WITH_TIMEOUT(
            !editor->findChild<QProgressDialog*>(QStringLiteral("AudioExportProgress")), 20000);
        // Two beats at 100 beats per minute (1.2 s), then the release.
        QVERIFY(StereoFrames(target) >= 48000 * 12 / 10);
        QVERIFY(program->dialogs.Messages().empty());
    }

    void exportAudioWithoutItsSoundfontWritesNothing() {
        program->Start();
        const std::string missing = program->home.file("missing.sf2");
        program->app().settings.soundfont = missing;
        PatternEditorWidget* editor = PatternEditor();
        QVERIFY(editor);
        QVERIFY(WriteTwoNotePattern(program->home.file("Two.ptn")));
        editor->Edit(QString::fromStdString(program->home.file("Two.ptn")));
        const std::string target = program->home.file("out.wav");
        program->dialogs.AnswerFile(target);
        // Export is called directly here, not through the toolbar button.
        editor->ExportAudio();
        // The message arrives asynchronously, hence the timed wait for exactly one.
        QTRY_COMPARE_WITH_TIMEOUT(program->dialogs.Messages().size(), std::size_t{1}, 20000);
        QCOMPARE(
            program->dialogs.Messages().front(),
            std::string(msg::kSoundfontUnreadable) + missing + std::string(msg::kSoundfontPackage));
        // With the soundfont unreadable the target file is not created.
        QVERIFY(!std::filesystem::exists(target));
    }

    void exportAudioOnTheSongPage() {
        // Upload/Ptn is made before Start so the pattern can be written there.
        std::filesystem::create_directories(program->home.file("Upload/Ptn"));
        program->Start();
        program->app().settings.soundfont = kSmallSystemSoundfont;
        // The pattern is saved under the file name for number 1, the same number both song steps
        // carry.
        QVERIFY(WriteTwoNotePattern(program->home.file("Upload/Ptn/") + PatternFileName(1)));
        Song song("Set");
        song.append(MakeStep(1, StepKind::kMainA));
        song.append(MakeStep(1, StepKind::kMainA));
        const std::string songPath = program->home.file("Set.song");
        QVERIFY(SaveSong(song, songPath));
        // A standalone song editor on the program's app, not the window's page.
        SongEditorWidget editor(program->app());
        editor.Edit(QString::fromStdString(songPath));
        // A .flac target; StereoFrames checks only channels and encoding.
        const std::string target = program->home.file("Set.flac");
        program->dialogs.AnswerFile(target);
        auto* button = editor.findChild<QToolButton*>(QStringLiteral("ExportAudio"));
        QVERIFY(button);
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            !editor.findChild<QProgressDialog*>(QStringLiteral("AudioExportProgress")), 20000);
        // Two steps of two beats at 100 beats per minute.
        QVERIFY(StereoFrames(target) >= 48000 * 24 / 10);
        QVERIFY(program->dialogs.Messages().empty());
    }
};

}  // namespace veldo::gui

QTEST_MAIN(veldo::gui::TestBuiltInSynth)
#include "TestBuiltInSynth.moc"
