#pragma once
// The logic of the Configuration page's key-mapping editor: the mapping table, the Midi Note
// and Configure Name fields, the current mapping file, and what Default, Open, Save, Write, a
// row selection and the page's Edit do. The mapping the page shows is also the program's
// configure file for playing: every load and save hands its path to the application through
// ConfigureFileHooks, which keeps the ConfigureFile setting and the playback note table in step.
// The views redraw what the editor pushes as changed (KeyConfigChange bits), whoever changed it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ChangeSet.h"
#include "common/Status.h"
#include "common/UserDialogs.h"
#include "keymap/KeyMapping.h"

namespace veldo {

inline constexpr std::string_view kKeyMapFileFilter = "Key Mapping File(*.map)|*.map||";
// The table's columns, "title,width;..." (the fourth title has a leading blank).
inline constexpr std::string_view kKeyMapColumns = "No,110;Pad,200;Out Note,234; Key,217";
inline constexpr std::size_t kMidiNoteLimit = 3;
inline constexpr std::size_t kConfigureNameLimit = 8;

// When the ConfigureFile setting takes a new path, whether the settings file gets it at once
// or only at the exit rebuild.
enum class SettingWrite { AtOnce, AtExit };

struct ConfigureFileHooks {
    // The ConfigureFile setting takes `path`.
    std::function<void(const std::string& path, SettingWrite write)> settingChanged;
    // Playback reloads its note table from `path`; called only when that file exists.
    std::function<void(const std::string& path)> reloadNoteTable;
};

// What changed, for the views to redraw: a mask of these bits.
enum KeyConfigChange : unsigned {
    kKeyConfigChangeRows = 1u << 0,       // Out Note and Key cells
    kKeyConfigChangeSelection = 1u << 1,  // the selected rows
    kKeyConfigChangeFields = 1u << 2,     // Midi Note and Configure Name
    kKeyConfigChangeFile = 1u << 3,       // the current file and its label, the clean point
};
inline constexpr unsigned kKeyConfigChangeAll = (1u << 4) - 1;

struct KeyConfigRow {
    std::string no;       // 1-based
    std::string pad;      // the trigger's name
    std::string outNote;  // as written into the row; may be empty
    std::string key;      // the out note's name; empty with the Out Note
};

class KeyConfigEditor {
public:
    // Page creation: the default mapping; no file yet. `factoryFile` is what Default loads: the
    // program folder + "Upload/Map/" + "Config001.map" (kDefaultConfigureFolder and
    // kDefaultConfigureFileName of settings/Settings.h).
    KeyConfigEditor(UserDialogs& dialogs, std::string factoryFile, ConfigureFileHooks hooks = {});
    KeyConfigEditor(const KeyConfigEditor&) = delete;
    KeyConfigEditor& operator=(const KeyConfigEditor&) = delete;

    // Pushes the mask of what changed after each change, on the caller's thread.
    [[nodiscard]] ChangeNotifier::Subscription Subscribe(ChangeNotifier::Listener listener) {
        return notifier_.Subscribe(std::move(listener));
    }

    // The end of page creation: the file the ConfigureFile setting names is loaded as Default
    // loads the factory file (the hooks hear of it as on every load). A file that does not
    // exist or cannot be read leaves the table as it is; no message is shown whatever stops
    // the load, the answer says why, for a log.
    Status InitialLoad(const std::string& path);

    // ---- Buttons. Every load (Default with the factory file there, Open, Edit, InitialLoad)
    // first hands the file to the hooks: settingChanged(path, AtOnce), then reloadNoteTable
    // when the file exists; only then is the file read, so an empty file becomes the configure
    // file for playing all the same. Save hands the chosen file over after writing it, even
    // when writing failed.

    // The factory file becomes the current path and the ConfigureFile setting; when it exists
    // it is loaded (without the mark test of Open). True when it exists: the page then makes
    // its last local row current and publishes its path.
    bool Default();
    // Asks for a .map file and loads it; a file without the "NMPH" mark gives "This is an
    // incorrect format file: " + its name and changes nothing. True when a mapping was read.
    bool Open();
    // Loads the local file the page hands over, tested like Open's.
    bool Edit(const std::string& path);
    // Every row must have an Out Note and the Configure Name (trimmed) must follow the name
    // rule; then a file is asked for and written. True when the file was written.
    bool Save();
    // Puts the Midi Note text into the first selected row: its Out Note becomes the text and
    // its Key the note's name (an empty text empties both). True when a row changed.
    bool Write();

    // ---- Unsaved work.

    // Whether the mapping differs from what was last loaded or saved (the default mapping of
    // page creation counts as saved): its Out Notes or its trimmed Configure Name.
    bool IsModified() const;
    // Before an action drops a modified mapping: "Save changes to " + its file's name (or
    // "Untitled") + "?". Save writes the file last opened or saved, or asks for one as Save does
    // when there is none; a save that is cancelled or fails keeps the mapping. True when the
    // mapping may be dropped.
    bool MayDropChanges();

    // ---- The table's selection.

    // The widget forwards the table's selection whenever it changes. Each newly selected row
    // whose Out Note is not empty puts that Out Note into the Midi Note field.
    void SetSelection(std::vector<int> rows);

    // ---- Fields, as typed (cut to their input limits).

    void SetMidiNoteText(std::string_view text);
    void SetConfigureNameText(std::string_view text);
    const std::string& MidiNoteText() const { return midiNote_; }
    const std::string& ConfigureNameText() const { return configureName_; }

    // ---- What the widget draws.

    const std::vector<KeyConfigRow>& Rows() const { return rows_; }
    // Ascending; the first is the row Write changes.
    const std::vector<int>& Selection() const { return selection_; }
    // The name (with extension) of the mapping file last loaded or saved.
    const std::string& CurrentFileLabel() const { return fileLabel_; }
    // The full path of the current mapping file, equal to the ConfigureFile setting.
    const std::string& CurrentPath() const { return currentPath_; }
    // The path Default loads.
    const std::string& FactoryFilePath() const { return factoryFile_; }

    // The table as a mapping (Out Note texts read as numbers, empty cells as no note) under
    // the trimmed Configure Name.
    KeyMapping Mapping() const;

private:
    enum class Report { Messages, Silent };
    // The common load of Default, Open, Edit and page creation; Ok when the file was read.
    Status LoadFile(const std::string& path, Report report);
    // A mapping file's mark is tested before anything else of it is read.
    bool LoadIfMapFile(const std::string& path);
    void SetCurrentPath(const std::string& path, SettingWrite write);
    void ReloadIfExists(const std::string& path);
    void Show(std::string_view message);
    void Push(unsigned changes) { notifier_.Push({changes}); }
    // The tests of Save before it asks for a file: the mapping as it would be written.
    std::optional<KeyMapping> CheckForSave();
    // Writes `mapping` to `path`, which becomes the current file; clean when it was written.
    bool WriteFile(KeyMapping mapping, const std::string& path);

    UserDialogs& dialogs_;
    ChangeNotifier notifier_;
    std::string factoryFile_;
    ConfigureFileHooks hooks_;

    std::vector<KeyConfigRow> rows_;
    std::vector<int> selection_;
    std::string midiNote_;
    std::string configureName_;
    std::string fileLabel_;
    std::string currentPath_;
    // The mapping when it was last loaded or saved.
    KeyMapping clean_;
};

}  // namespace veldo
