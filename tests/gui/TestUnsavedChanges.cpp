// Unsaved work in the four editors: the mark by the file name and in the window title, and the
// question "Save changes to NAME?" before New (Default), Open, Edit and the exit drop edits:
// Save writes through the editor's own save path, Discard drops, Cancel keeps everything.

#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <filesystem>
#include <functional>

#include "DeviceFilePageWidget.h"
#include "EditedDocument.h"
#include "GuiSupport.h"
#include "GuiTestProgram.h"
#include "KeyConfigEditorWidget.h"
#include "KitEditorWidget.h"
#include "PageView.h"
#include "PatternEditorWidget.h"
#include "SongEditorWidget.h"
#include "WidgetDriving.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "keymap/KeyMapping.h"
#include "keymap/NoteTable.h"
#include "kit/KitFile.h"
#include "pattern/PatternLoad.h"
#include "song/SongFile.h"

using namespace veldo;
using namespace veldo::gui;
using veldo::test::GuiProgram;
using veldo::test::Type;

Q_DECLARE_METATYPE(veldo::SaveChoice)

namespace {

// How the table reaches one editor: its page, the files it works on, its document's name field
// and how that name reads back from a file.
struct EditorCase {
    int page;
    const char* first;   // the file open when the edit is made
    const char* second;  // what Open and Edit load
    const char* fresh;   // the slot that starts over: New, or Default on the Configuration page
    std::function<QLineEdit*(QWidget*)> nameField;
    std::function<std::string(QWidget*)> filePath;
    std::function<std::string(const std::string&)> storedName;
};

const std::array<EditorCase, 4>& Editors() {
    static const std::array<EditorCase, 4> editors = {{
        {kPatternPage, "Ptn001.ptn", "Ptn002.ptn", "New",
         [](QWidget* e) { return static_cast<PatternEditorWidget*>(e)->NameField(); },
         [](QWidget* e) { return static_cast<PatternEditorWidget*>(e)->Document().FilePath(); },
         [](const std::string& path) {
             CPattern pattern;
             PatternAttributes attributes;
             return LoadPatternIntoModel(path, NoteTable{}, pattern, attributes).ok()
                        ? attributes.name
                        : std::string("?");
         }},
        {kSongPage, "Song001.song", "Song002.song", "New",
         [](QWidget* e) { return e->findChild<QLineEdit*>(QStringLiteral("songNameEdit")); },
         [](QWidget* e) { return static_cast<SongEditorWidget*>(e)->Logic().FilePath(); },
         [](const std::string& path) {
             Song song;
             return LoadSong(path, song).ok() ? song.name() : std::string("?");
         }},
        {kKitPage, "Kit001.kit", "Kit002.kit", "New",
         [](QWidget* e) { return static_cast<KitEditorWidget*>(e)->Field(KitField::KitName); },
         [](QWidget* e) { return static_cast<KitEditorWidget*>(e)->Logic().FilePath(); },
         [](const std::string& path) {
             Kit kit;
             return LoadKit(path, kit).ok() ? kit.name : std::string("?");
         }},
        {kConfigurationPage, "Config002.map", "Config001.map", "Default",
         [](QWidget* e) { return static_cast<KeyConfigEditorWidget*>(e)->ConfigureNameField(); },
         [](QWidget* e) { return static_cast<KeyConfigEditorWidget*>(e)->Logic().CurrentPath(); },
         [](const std::string& path) {
             KeyMapping mapping = DefaultKeyMapping();
             return LoadKeyMapping(path, mapping).ok() ? mapping.name : std::string("?");
         }},
    }};
    return editors;
}

// The program over a home holding the factory files in "files/" (and the factory key mapping
// where Default finds it), shown on `page` with `first` open in its editor.
QWidget* StartWithOpenFile(GuiProgram& p, const EditorCase& c) {
    std::filesystem::create_directory(p.home.file("Upload"));
    p.Start();
    std::filesystem::create_directory(p.home.file("files"));
    if (!WriteFactorySet(p.home.file("files/"))) return nullptr;
    std::filesystem::copy_file(p.home.file("files/Config001.map"),
                               p.app().settings.configureFolder + "Config001.map");
    p.window->SelectPage(c.page);
    p.window->show();
    if (!QTest::qWaitForWindowExposed(p.window.get())) return nullptr;
    QWidget* editor = qobject_cast<DeviceFilePageWidget*>(p.window->Page(c.page))->Editor();
    QMetaObject::invokeMethod(editor, "Edit",
                              Q_ARG(QString, ToQt(p.home.file("files/") + c.first)));
    return editor;
}

bool Modified(QWidget* editor) { return dynamic_cast<EditedDocument*>(editor)->IsModified(); }

}  // namespace

class TestUnsavedChanges : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void answerDecidesWhatIsSavedKeptOrDropped_data();
    void answerDecidesWhatIsSavedKeptOrDropped();
    void nothingIsAskedWhenNothingChanged_data();
    void nothingIsAskedWhenNothingChanged();
    void aDocumentWithoutAFileIsSavedAsAndACancelledOrRefusedSaveKeepsIt();
    void closingTheWindowAsksForEachEditorWithUnsavedChanges();
};

void TestUnsavedChanges::answerDecidesWhatIsSavedKeptOrDropped_data() {
    QTest::addColumn<int>("editor");
    QTest::addColumn<QString>("action");
    QTest::addColumn<SaveChoice>("answer");
    const char* names[] = {"pattern", "song", "kit", "mapping"};
    const std::pair<SaveChoice, const char*> answers[] = {{SaveChoice::Save, "save"},
                                                          {SaveChoice::Discard, "discard"},
                                                          {SaveChoice::Cancel, "cancel"}};
    for (int e = 0; e < 4; ++e)
        for (const char* action : {"fresh", "open", "edit"})
            for (const auto& [answer, word] : answers)
                QTest::addRow("%s %s %s", names[e], action, word)
                    << e << QString::fromLatin1(action) << answer;
}

void TestUnsavedChanges::answerDecidesWhatIsSavedKeptOrDropped() {
    QFETCH(int, editor);
    QFETCH(QString, action);
    QFETCH(SaveChoice, answer);
    const EditorCase& c = Editors()[static_cast<std::size_t>(editor)];
    GuiProgram p;
    QWidget* widget = StartWithOpenFile(p, c);
    QVERIFY(widget);
    const std::string first = p.home.file("files/") + c.first;
    const std::string second = p.home.file("files/") + c.second;
    QCOMPARE(c.filePath(widget), first);
    const std::string original = c.storedName(first);
    auto* mark = widget->findChild<QLabel*>(QStringLiteral("UnsavedMark"));
    QVERIFY(mark && !mark->isVisible());
    QVERIFY(!p.window->isWindowModified());

    Type(c.nameField(widget), QStringLiteral("Edited"));
    QVERIFY(Modified(widget));
    QVERIFY(mark->isVisible());
    QVERIFY(p.window->isWindowModified());

    p.dialogs.AnswerSaveChanges(answer);
    if (action == "fresh") {
        QMetaObject::invokeMethod(widget, c.fresh);
    } else if (action == "open") {
        // A cancelled question opens no file dialog: none is scripted then.
        if (answer != SaveChoice::Cancel) p.dialogs.AnswerFile(second);
        QMetaObject::invokeMethod(widget, "Open");
    } else {
        QMetaObject::invokeMethod(widget, "Edit", Q_ARG(QString, ToQt(second)));
    }
    QCOMPARE(p.dialogs.SaveQuestions(),
             std::vector<std::string>{std::string("Save changes to ") + c.first + "?"});
    QCOMPARE(p.dialogs.Messages(), std::vector<std::string>{});

    if (answer == SaveChoice::Cancel) {
        // Everything as it was: the edit, the file, the mark.
        QCOMPARE(c.storedName(first), original);
        QCOMPARE(c.filePath(widget), first);
        QCOMPARE(c.nameField(widget)->text(), QStringLiteral("Edited"));
        QVERIFY(Modified(widget));
        QVERIFY(mark->isVisible());
        QVERIFY(p.window->isWindowModified());
        return;
    }
    QCOMPARE(c.storedName(first), answer == SaveChoice::Save ? std::string("Edited") : original);
    // The action went on: the editor holds another document, unchanged.
    QVERIFY(c.filePath(widget) != first);
    if (action != "fresh") QCOMPARE(c.filePath(widget), second);
    QVERIFY(!Modified(widget));
    QVERIFY(!mark->isVisible());
    QVERIFY(!p.window->isWindowModified());
}

void TestUnsavedChanges::nothingIsAskedWhenNothingChanged_data() {
    QTest::addColumn<int>("editor");
    QTest::newRow("pattern") << 0;
    QTest::newRow("song") << 1;
    QTest::newRow("kit") << 2;
    QTest::newRow("mapping") << 3;
}

void TestUnsavedChanges::nothingIsAskedWhenNothingChanged() {
    QFETCH(int, editor);
    const EditorCase& c = Editors()[static_cast<std::size_t>(editor)];
    GuiProgram p;
    QWidget* widget = StartWithOpenFile(p, c);
    QVERIFY(widget);
    QLineEdit* name = c.nameField(widget);
    const QString original = name->text();
    Type(name, QStringLiteral("Edited"));
    QVERIFY(Modified(widget));
    Type(name, original);  // typed back: the document is the file again
    QVERIFY(!Modified(widget));
    QVERIFY(!p.window->isWindowModified());
    QMetaObject::invokeMethod(widget, c.fresh);
    QCOMPARE(p.dialogs.SaveQuestions(), std::vector<std::string>{});
    QVERIFY(c.filePath(widget) != p.home.file("files/") + c.first);
}

void TestUnsavedChanges::aDocumentWithoutAFileIsSavedAsAndACancelledOrRefusedSaveKeepsIt() {
    GuiProgram p;
    QWidget* widget = StartWithOpenFile(p, Editors()[0]);
    QVERIFY(widget);
    auto* pattern = static_cast<PatternEditorWidget*>(widget);

    // An edit undone back to the clean point is no change.
    pattern->Document().SetLengthText("9");
    p.dialogs.AnswerSaveChanges(SaveChoice::Discard);
    pattern->New();
    QCOMPARE(p.dialogs.SaveQuestions().size(), std::size_t{1});
    p.dialogs.Clear();
    pattern->Document().Undo();
    pattern->New();
    QCOMPARE(p.dialogs.SaveQuestions(), std::vector<std::string>{});

    // A new pattern has no file: Save asks for one, as Save does; a cancelled dialog keeps it.
    QVERIFY(pattern->Document().FilePath().empty());
    Type(pattern->NameField(), QStringLiteral("Fresh"));
    p.dialogs.AnswerSaveChanges(SaveChoice::Save);
    p.dialogs.AnswerFile(std::nullopt);
    pattern->New();
    QCOMPARE(p.dialogs.SaveQuestions(), std::vector<std::string>{"Save changes to Untitled?"});
    QCOMPARE(pattern->NameField()->text(), QStringLiteral("Fresh"));
    QVERIFY(pattern->IsModified());

    const std::string saved = p.home.file("files/Fresh");
    p.dialogs.AnswerSaveChanges(SaveChoice::Save);
    p.dialogs.AnswerFile(saved);
    pattern->New();
    QCOMPARE(Editors()[0].storedName(saved + ".ptn"), std::string("Fresh"));
    QCOMPARE(pattern->NameField()->text(), QString());
    QVERIFY(!pattern->IsModified());

    // A save the editor refuses (a kit volume out of range) says why and keeps the kit.
    p.window->SelectPage(kKitPage);
    auto* kit = static_cast<KitEditorWidget*>(
        qobject_cast<DeviceFilePageWidget*>(p.window->Page(kKitPage))->Editor());
    const std::string kitFile = p.home.file("files/Kit001.kit");
    kit->Edit(ToQt(kitFile));
    Type(kit->Field(KitField::KitVolume), QStringLiteral("99"));
    p.dialogs.Clear();
    p.dialogs.AnswerSaveChanges(SaveChoice::Save);
    kit->New();
    QCOMPARE(p.dialogs.Messages().size(), std::size_t{1});
    QCOMPARE(kit->Logic().FilePath(), kitFile);
    QCOMPARE(kit->Field(KitField::KitVolume)->text(), QStringLiteral("99"));
    QVERIFY(kit->IsModified());
}

void TestUnsavedChanges::closingTheWindowAsksForEachEditorWithUnsavedChanges() {
    GuiProgram p;
    QWidget* patternWidget = StartWithOpenFile(p, Editors()[0]);
    QVERIFY(patternWidget);
    const std::string files = p.home.file("files/");
    Type(Editors()[0].nameField(patternWidget), QStringLiteral("Edited"));
    p.window->SelectPage(kKitPage);
    QWidget* kitWidget = qobject_cast<DeviceFilePageWidget*>(p.window->Page(kKitPage))->Editor();
    QMetaObject::invokeMethod(kitWidget, "Edit", Q_ARG(QString, ToQt(files + "Kit001.kit")));
    Type(Editors()[2].nameField(kitWidget), QStringLiteral("Edited"));
    p.window->SelectPage(kSongPage);
    const auto iniBefore = ReadWholeFile(p.ini());

    // Cancel at the first question: the window stays, with both edits.
    p.dialogs.AnswerYesNo(true);
    p.dialogs.AnswerSaveChanges(SaveChoice::Cancel);
    QVERIFY(!p.window->close());
    QVERIFY(p.window->isVisible());
    QCOMPARE(p.window->CurrentPage(), int(kPatternPage));  // the question shows its page
    QVERIFY(Modified(patternWidget) && Modified(kitWidget));
    QVERIFY(ReadWholeFile(p.ini()) == iniBefore);  // the settings are written only at the end

    // Save the pattern, drop the kit: the program ends.
    p.dialogs.Clear();
    p.dialogs.AnswerYesNo(true);
    p.dialogs.AnswerSaveChanges(SaveChoice::Save);
    p.dialogs.AnswerSaveChanges(SaveChoice::Discard);
    QVERIFY(p.window->close());
    QCOMPARE(p.dialogs.SaveQuestions(), (std::vector<std::string>{"Save changes to Ptn001.ptn?",
                                                                  "Save changes to Kit001.kit?"}));
    QCOMPARE(Editors()[0].storedName(files + "Ptn001.ptn"), std::string("Edited"));
    QCOMPARE(Editors()[2].storedName(files + "Kit001.kit"), std::string("Acoustic"));
    QVERIFY(ReadWholeFile(p.ini()) != iniBefore);  // the exit rebuilt the settings
}

QTEST_MAIN(TestUnsavedChanges)
#include "TestUnsavedChanges.moc"
