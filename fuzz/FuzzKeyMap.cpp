// The key-mapping readers on any bytes: the Configuration page's reader (ReadKeyMapping, and
// the editor's Edit on the same bytes as a local file) and the playback note table's reader.
// Each refuses or reads without reading past the end; what the page reads comes back unchanged
// through the writer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "common/Messages.h"
#include "keymap/KeyConfigEditor.h"
#include "keymap/KeyMapping.h"
#include "keymap/NoteTable.h"

using namespace veldo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    KeyMapping mapping = DefaultKeyMapping();
    const Status read = ReadKeyMapping(bytes, "fuzz.map", mapping);
    if (!read) {
        VELDO_FUZZ_CHECK(mapping == DefaultKeyMapping());
    } else {
        VELDO_FUZZ_CHECK(mapping.rows.size() == DefaultKeyMapping().rows.size());
        VELDO_FUZZ_CHECK(mapping.name.size() <= 8);
        // Every row keeps a note, so the image holds one entry per row.
        const Bytes image = SerializeKeyMapping(mapping);
        VELDO_FUZZ_CHECK(image.size() == kKeyMapHeaderSize + 2 * mapping.rows.size());
        KeyMapping again = DefaultKeyMapping();
        VELDO_FUZZ_CHECK(ReadKeyMapping(image, "fuzz.map", again).ok());
        VELDO_FUZZ_CHECK(again == mapping);
    }

    static const std::string path = fuzz::ScratchFolder() + "fuzz.map";
    fuzz::WriteScratchFile(path, bytes);

    NoteTable table{};
    VELDO_FUZZ_CHECK(ReadNoteTable(path, table));
    (void)ReverseLookup(table, size > 0 ? data[0] : 0);

    fuzz::SilentDialogs dialogs;
    KeyConfigEditor editor(dialogs, fuzz::ScratchFolder() + "missing.map");
    const bool loaded = editor.Edit(path);
    VELDO_FUZZ_CHECK(loaded == (dialogs.Shown() == 0));
    if (!loaded) return 0;
    // The table as the page shows it, each row selected once, and read back as a mapping.
    for (int row = 0; row < static_cast<int>(editor.Rows().size()); ++row)
        editor.SetSelection({row});
    const KeyMapping shown = editor.Mapping();
    VELDO_FUZZ_CHECK(shown.rows.size() == editor.Rows().size());
    return 0;
}
