#pragma once
// The seam through which core logic talks to the user: every message box, Yes/No question,
// file dialog and folder browser. The desktop app shows real dialogs (on its UI thread, whatever
// thread asks); the command line prints messages and answers questions from its options; tests
// script the answers and record every text.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veldo {

enum class MessageKind {
    Plain,    // an OK box with the application title as caption
    Warning,  // the engine's warnings, caption "Warning"
    Error,    // caption "Error"
    Info,     // caption "Info"
};

// The answers to the question before unsaved changes are dropped.
enum class SaveChoice { Save, Discard, Cancel };

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Shows a message and returns when the user has closed it. `caption` empty means the
    // caption that belongs to the kind.
    virtual void ShowMessage(std::string_view text, MessageKind kind = MessageKind::Plain,
                             std::string_view caption = {}) = 0;
    // Shows a message without waiting for anyone to read it: the engine's own threads raise
    // their messages this way and go on by their own rules and deadlines. Messages queued from
    // any thread are shown one after another, in the order they came. Where nobody reads (the
    // command line writes its messages out), this is ShowMessage.
    virtual void QueueMessage(std::string_view text, MessageKind kind = MessageKind::Plain) {
        ShowMessage(text, kind);
    }
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(std::string_view text, std::string_view caption = {}) = 0;
    // A file to open or to save, or nothing when the user cancels. `filter` is in the
    // "Kit File(*.kit)|*.kit||" form.
    virtual std::optional<std::string> ChooseOpenFile(std::string_view filter,
                                                      std::string_view initialName = {}) = 0;
    virtual std::optional<std::string> ChooseSaveFile(std::string_view filter,
                                                      std::string_view initialName = {}) = 0;
    // A folder (ending in '/'), or nothing when the user cancels.
    virtual std::optional<std::string> ChooseFolder(std::string_view title,
                                                    std::string_view start = {}) = 0;
    // The question before an action drops unsaved changes: Save, Discard or Cancel. Where no
    // person can answer (the command line, which edits nothing) the work is kept: Cancel.
    virtual SaveChoice AskSaveChanges(std::string_view text, std::string_view caption = {});
};

// The caption a message box of this kind carries when none is given.
std::string_view CaptionFor(MessageKind kind);

// The save dialog, with the extension of the filter's first pattern ("*.ptn" in
// "Ptn File(*.ptn)|*.ptn||") added to a name that ends in none of the filter's extensions: the
// page lists show files by their extension, and the audio export chooses its format by it. When the
// name so made is a file that is there already, the user is asked before it is replaced (the dialog
// asked only about the name typed); No gives nothing.
std::optional<std::string> ChooseSaveFileWithExtension(UserDialogs& dialogs,
                                                       std::string_view filter,
                                                       std::string_view initialName = {});

// The question an editor asks before New, Open, Edit or the exit drop its document: nothing is
// asked when `modified` is false. Otherwise "Save changes to " + `name` + "?": Save runs `save`
// (the editor's own save path) and the action goes on only when that wrote the file; Discard
// lets the action go on; Cancel stops it. True when the action may go on.
bool MayDropChanges(UserDialogs& dialogs, bool modified, std::string_view name,
                    const std::function<bool()>& save);

}  // namespace veldo
