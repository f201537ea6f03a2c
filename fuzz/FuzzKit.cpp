// The kit reader on any bytes, then the Kit editor on the same bytes as a local file: the
// reader refuses or reads without reading past the end, what it reads comes back unchanged
// through the writer, and the editor shows and edits whatever a file holds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "common/Messages.h"
#include "kit/KitEditor.h"
#include "kit/KitFile.h"

using namespace veldo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    const KitParseResult parsed = ParseKit(bytes, "fuzz.kit");
    if (!parsed.status) {
        VELDO_FUZZ_CHECK(parsed.status.message() ==
                         std::string(msg::kIncorrectFormatFile) + "fuzz.kit");
    } else {
        const Kit& kit = parsed.kit;
        const Bytes image = SerializeKit(kit);
        VELDO_FUZZ_CHECK(image.size() == kKitHeaderSize + kKitEntrySize * kit.pads.size());
        const KitParseResult again = ParseKit(image, "fuzz.kit");
        VELDO_FUZZ_CHECK(again.status.ok());
        VELDO_FUZZ_CHECK(again.kit == kit);
    }

    static const std::string path = fuzz::ScratchFolder() + "fuzz.kit";
    fuzz::WriteScratchFile(path, bytes);
    fuzz::SilentDialogs dialogs;
    KitEditor editor(dialogs);
    const bool loaded = editor.Edit(path);
    VELDO_FUZZ_CHECK(loaded == parsed.status.ok());
    VELDO_FUZZ_CHECK(loaded == (dialogs.Shown() == 0));
    if (!loaded) return 0;
    VELDO_FUZZ_CHECK(editor.CurrentKit().pads == parsed.kit.pads);
    // Pad 1's shown values stored back, then every row shown once as the arrow keys walk the
    // list.
    editor.Modify();
    for (std::size_t i = 0; i < editor.PadRows().size(); ++i) editor.ArrowDown();
    editor.ArrowUp();
    return 0;
}
