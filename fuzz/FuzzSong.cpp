// The song file reader on any bytes, and the Song page's texts for every step it reads. The
// reader refuses or reads without reading past the end; what it reads comes back unchanged
// through the writer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "common/Messages.h"
#include "song/Song.h"
#include "song/SongFile.h"
#include "song/StepTexts.h"

using namespace veldo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    Song song("before");
    song.append(SongStep{});
    const Song before = song;
    const Status parsed = ParseSong(bytes, "fuzz.song", song);
    if (!parsed) {
        VELDO_FUZZ_CHECK(parsed.message() == std::string(msg::kIncorrectFormatFile) + "fuzz.song");
        VELDO_FUZZ_CHECK(song == before);
        return 0;
    }
    VELDO_FUZZ_CHECK(song.size() <= kSongMaxSteps);

    for (std::size_t i = 0; i < song.size(); ++i) {
        const SongStep& step = song.steps()[i];
        const StepRow row = StepRowTexts(i, step);
        VELDO_FUZZ_CHECK(!row.number.empty());
        (void)PatternFieldText(step);
        (void)FillFieldText(step);
        (void)StepKindName(KindOf(step));
    }

    const Bytes image = SerializeSong(song);
    VELDO_FUZZ_CHECK(image.size() == 32 + 4 * song.size());
    Song again;
    VELDO_FUZZ_CHECK(ParseSong(image, "fuzz.song", again).ok());
    VELDO_FUZZ_CHECK(again == song);
    return 0;
}
