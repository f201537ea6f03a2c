// The Pattern page's editor driven as a user does: the mouse on the grid at grid coordinates,
// the fields, the context menu, the Note Property dialog, the keys, and playing through the
// program's MIDI output.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "DeviceFilePageWidget.h"
#include "GuiTestProgram.h"
#include "NotePropertyDialog.h"
#include "PageView.h"
#include "PatternEditorWidget.h"
#include "PatternGridWidget.h"
#include "WidgetDriving.h"
#include "common/Messages.h"
#include "pattern/PatternFile.h"
#include "player/PlayerRunner.h"

namespace veldo::gui {
namespace {

using namespace veldo::test;

// A pixel inside row `row` of the grid, in the editor's coordinates.
int RowY(int row) { return PatternGrid::kRowsTop + PatternGrid::kRowHeight * row + 5; }

QPoint At(int x, int y) { return PatternGridWidget::FromEditor(x, y); }

std::vector<std::uint32_t> NoteOns(const std::vector<std::uint32_t>& messages) {
    std::vector<std::uint32_t> ons;
    for (auto m : messages)
        if ((m & 0xF0u) == 0x90u) ons.push_back(m);
    return ons;
}

}  // namespace

class TestPatternEditorWidget : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GuiProgram> program;
    PatternEditorWidget* editor = nullptr;
    PatternGridWidget* grid = nullptr;

    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(grid, button, {}, At(x, y));
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        program = std::make_unique<GuiProgram>();
        program->fake.outputs = {"Synth"};
        program->fake.inputs = {"Pads"};
        program->Start();
        program->window->resize(1300, 900);
        program->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(program->window.get()));
        program->window->SelectPage(kPatternPage);
        auto* page = qobject_cast<DeviceFilePageWidget*>(program->window->Page(kPatternPage));
        QVERIFY(page);
        editor = qobject_cast<PatternEditorWidget*>(page->Editor());
        QVERIFY(editor);
        grid = editor->Grid();
        QVERIFY(grid->isVisible());
    }

    void cleanup() {
        editor = nullptr;
        grid = nullptr;
        program.reset();
    }

    void paintEraseAndMoveWithTheMouse() {
        Click(116, RowY(2));  // tick 96 on Pad 3
        Click(156, RowY(2));  // tick 480
        const CPatternSection& section = editor->Logic().Section();
        QCOMPARE(section.CountPadNotes(), 2);

        // Move the first note three beats on: a drag that begins on it.
        QTest::mousePress(grid, Qt::LeftButton, {}, At(117, RowY(2)));
        QTest::mouseMove(grid, At(147, RowY(6)));
        QTest::mouseRelease(grid, Qt::LeftButton, {}, At(147, RowY(6)));
        std::vector<std::uint32_t> times;
        for (const auto& [beat, note] : section.Track(2)->Notes()) times.push_back(note->Time());
        // Refiled under beat 2, after the note that was there first.
        QCOMPARE(times, (std::vector<std::uint32_t>{480, 384}));
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("3"));

        Click(157, RowY(2), Qt::RightButton);
        QCOMPARE(section.CountPadNotes(), 1);
    }

    void paintingAndTheNameColumnAuditionOnChannel10() {
        QSignalSpy spy(editor, &PatternEditorWidget::auditioned);
        Click(116, RowY(0));
        Click(40, RowY(4));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(1).toInt(), 96);
        QCOMPARE(spy.at(1).at(0).toInt(), 4);
        QCOMPARE(spy.at(1).at(1).toInt(), 100);
        const auto ons = NoteOns(program->fake.Shorts());
        QCOMPARE(ons.size(), std::size_t{2});
        for (auto m : ons) QCOMPARE(m & 0xFFu, 0x99u);
        QCOMPARE(ons[0] >> 16, 96u);
        QCOMPARE(ons[1] >> 16, 100u);
        QCOMPARE(editor->Logic().HighlightedRow(), 4);
    }

    void theLengthFieldPairsSectionsAndRefusesOtherText() {
        QTest::mouseClick(editor->SectionButton(kAFill), Qt::LeftButton);
        QCOMPARE(editor->Logic().ShownSection(), int{kAFill});
        Type(editor->LengthField(), QStringLiteral("8"));
        QCOMPARE(editor->Logic().Attributes().length[kMainA], 8);
        QTest::keyClick(editor->LengthField(), Qt::Key_X);
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("8"));
        QTest::mouseClick(editor->SectionButton(kMainB), Qt::LeftButton);
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("1"));
    }

    void noteLimitShowsTheWaringBoxOnRelease() {
        // 300 notes straight through the editor's logic: quicker than 300 clicks.
        PatternEditor& logic = editor->Logic();
        for (int row = 0; row < 15; ++row) {
            for (int i = 0; i < 20; ++i) {
                logic.Press(MouseButton::Left, 107 + 15 * i, RowY(row), false);
                logic.Release(MouseButton::Left, 107 + 15 * i, RowY(row));
            }
        }
        program->dialogs.Clear();
        QCOMPARE(editor->Logic().NoteCount(), 300);
        Click(500, RowY(3));
        QCOMPARE(editor->Logic().NoteCount(), 300);
        QCOMPARE(program->dialogs.Messages(),
                 (std::vector<std::string>{std::string(msg::kPtnNoteLimit)}));
        QCOMPARE(program->dialogs.Details().back().caption, std::string("Waring"));
    }

    void contextMenuAndKeysRunTheLineCommands() {
        Click(116, RowY(0));
        Click(40, RowY(0));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        Click(40, RowY(5));
        // Paste Line from the context menu.
        QMenu* menu = editor->ContextMenu();
        const auto actions = menu->actions();
        QAction* paste = nullptr;
        for (QAction* a : actions)
            if (a->text().startsWith(QStringLiteral("Paste Line"))) paste = a;
        QVERIFY(paste);
        paste->trigger();
        QCOMPARE(editor->Logic().Section().Track(5)->Count(), std::size_t{1});
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Logic().Section().Track(5)->Count(), std::size_t{0});
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor->Logic().Section().Track(5)->Count(), std::size_t{1});
        QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(editor->Logic().NoteCount(), 0);
    }

    void doubleClickOpensNotePropertyAndOkAppliesIt() {
        Click(116, RowY(1));
        QTest::mouseDClick(grid, Qt::LeftButton, {}, At(117, RowY(1)));
        NotePropertyDialog* dialog = editor->NoteDialog();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->VelocityBox()->value(), 100);
        QCOMPARE(dialog->TickBox()->value(), 96);
        dialog->VelocityBox()->setValue(40);
        dialog->TickBox()->setValue(191);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog->isVisible());
        const NotePtr note = editor->Logic().SelectedNote();
        QVERIFY(note);
        QCOMPARE(int{note->Velocity()}, 40);
        QCOMPARE(note->Time(), 191u);
        QCOMPARE(editor->Logic().NoteCount(), 1);
    }

    void spaceOnThePatternPagePlaysAndStopSendsTheResetMessages() {
        Click(116, RowY(0));
        program->fake.ClearShorts();
        editor->LoopButton()->click();
        QTest::keyClick(program->window.get(), Qt::Key_Space);
        editor->Player().Sync();
        QCOMPARE(editor->Player().State(), PlayState::kPlaying);
        QCOMPARE(editor->PlayButton()->text(), QStringLiteral("Pause"));
        QTRY_VERIFY_WITH_TIMEOUT(!NoteOns(program->fake.Shorts()).empty(), 3000);
        const auto sent = program->fake.Shorts();
        QCOMPARE(sent.at(0), 0x7F0BB9u);  // volume 127 on channel 10
        QCOMPARE(sent.at(1), 0x00C9u);    // program kit 1 - 1 on channel 10

        QTest::mouseClick(editor->findChild<QAbstractButton*>(QStringLiteral("Stop")),
                          Qt::LeftButton);
        QCOMPARE(editor->Player().State(), PlayState::kStopped);
        const auto after = program->fake.Shorts();
        QVERIFY(after.size() >= 3);
        QCOMPARE(after[after.size() - 3], 0x007BB9u);
        QCOMPARE(after[after.size() - 2], 0x0079B9u);
        QCOMPARE(after[after.size() - 1], 0x00C9u);
        QCOMPARE(editor->PlayButton()->text(), QStringLiteral("Play"));
    }

    void playingNothingStopsAtOnce() {
        editor->TogglePlay();
        QTRY_COMPARE_WITH_TIMEOUT(editor->Player().State(), PlayState::kStopped, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(editor->PlayButton()->text(), QStringLiteral("Play"), 2000);
    }

    void theChannelAndTheTempoAreProgramWide() {
        editor->ChannelField()->setValue(3);
        QCOMPARE(program->app().patternChannel, 3);
        Click(116, RowY(0));
        program->fake.ClearShorts();
        editor->TogglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(!NoteOns(program->fake.Shorts()).empty(), 3000);
        QCOMPARE(NoteOns(program->fake.Shorts()).front() & 0xFFu, 0x92u);
        editor->Stop();
    }

    void thePagesEditLoadsTheFile() {
        CPattern pattern;
        auto note = std::make_shared<CNote>(200, 77);
        pattern.Section(kMainA).Add(0, 1, note);
        PatternAttributes attributes;
        attributes.length = {2, 2, 1, 1};
        attributes.name = "Groove";
        attributes.kit = 12;
        const std::string path = program->home.file("Ptn007.ptn");
        QVERIFY(SavePattern(pattern, attributes, path).ok());
        auto* page = qobject_cast<DeviceFilePageWidget*>(program->window->Page(kPatternPage));
        emit page->editRequested(ToQt(path));
        QCOMPARE(editor->NameField()->text(), QStringLiteral("Groove"));
        QCOMPARE(editor->KitField()->value(), 12);
        QCOMPARE(editor->LengthField()->text(), QStringLiteral("2"));
        QCOMPARE(editor->Logic().NoteCount(), 1);
    }
};

}  // namespace veldo::gui

QTEST_MAIN(veldo::gui::TestPatternEditorWidget)
#include "TestPatternEditorWidget.moc"
