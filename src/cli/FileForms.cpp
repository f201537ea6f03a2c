/*
 * Finds a file's kind from the mark at the start of its image and hands the image to that kind's
 * decoder. It also routes a JSON form to its builder by the form's "kind" text. Builders report
 * bad fields by throwing FormError, and BuildFile is where those become a failed Status. NewFile
 * writes the default files.
 */
#include "FileForms.h"

#include "common/FileIo.h"
#include "common/Messages.h"
#include "keymap/KeyMapping.h"
#include "kit/KitFile.h"
#include "pattern/CPattern.h"
#include "pattern/PatternFile.h"

namespace veldo::cli {

std::optional<FileKind> KindOfImage(std::span<const std::uint8_t> image) {
    const ByteReader r(image);
    // Only the first bytes are compared, and an image that starts with none of the four marks has
    // no kind.
    if (r.startsWith("KITH")) return FileKind::Kit;
    if (r.startsWith("NMPH")) return FileKind::Map;
    if (r.startsWith("PTSH")) return FileKind::Pattern;
    if (r.startsWith("SNGH")) return FileKind::Song;
    return std::nullopt;
}

Decoded DecodeFile(const std::string& path) {
    const std::string name = FileNameOf(path);
    const auto image = ReadWholeFile(path);
    const auto kind = image ? KindOfImage(*image) : std::nullopt;
    // An unreadable file and an unknown mark give the same message, naming only the file name and
    // not the whole path.
    if (!kind) return {Status::Fail(msg::kIncorrectFormatFile, name), {}, {}};
    switch (*kind) {
        case FileKind::Kit:
            return DecodeKit(*image, name);
        case FileKind::Map:
            return DecodeMap(*image, name);
        case FileKind::Pattern:
            return DecodePattern(*image, name);
        case FileKind::Song:
            // Song leaves the switch and is decoded after it.
            break;
    }
    return DecodeSong(*image, name);
}

Status BuildFile(const Json& form, const std::string& outPath) {
    try {
        const std::string kind = NeedString(form, "kind", "");
        if (kind == "kit") return BuildKit(form, outPath);
        if (kind == "map") return BuildMap(form, outPath);
        if (kind == "ptn") return BuildPattern(form, outPath);
        if (kind == "song") return BuildSong(form, outPath);
        RefuseField(msg::kJsonUnknownKind, kind);
    } catch (const FormError& e) {
        // The exception's text becomes the status message, keeping both the system message and the
        // field line that RefuseWithField adds.
        return Status::Fail(e.text);
    }
}

void RefuseWithField(const Status& status, const std::string& field) {
    // The status message and the field note are joined by a newline, so Report prints them as two
    // lines.
    throw FormError{status.message() + "\n" + std::string(msg::kJsonFieldNote) + field};
}

Status WriteFailure(const Status& status, const std::string& path) {
    // A success or a failure that already has a message passes through unchanged. Only a silent
    // failure gets the write-failed message with the path.
    if (status.ok() || !status.message().empty()) return status;
    return Status::Fail(msg::kWriteFailed, path);
}

}  // namespace veldo::cli

namespace veldo::cli {

Status NewFile(std::string_view kind, const std::string& outPath) {
    // Only the kit result goes through WriteFailure; the map and pattern statuses are returned as
    // their savers give them.
    if (kind == "kit") return WriteFailure(SaveKit(DefaultKit(), outPath), outPath);
    if (kind == "map") return SaveKeyMapping(DefaultKeyMapping(), outPath);
    if (kind == "ptn") return SavePattern(CPattern{}, PatternAttributes{}, outPath);
    return Status::Fail(msg::kJsonUnknownKind, kind);
}

}  // namespace veldo::cli
