#pragma once
// The four module files as the command line shows and builds them: the JSON forms of `show
// --json` and `build`, the text of `show`, and the files of `new`. Values are the editors' shown
// values; every file goes through the same writer and checks as the desktop app.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "JsonFields.h"
#include "common/Bytes.h"
#include "common/Status.h"

namespace veldo::cli {

enum class FileKind { Kit, Map, Pattern, Song };

// The kind a file image's mark names, if any.
std::optional<FileKind> KindOfImage(std::span<const std::uint8_t> image);

struct Decoded {
    Status status;     // the reader's message on failure
    Json form;         // what `show --json` prints
    std::string text;  // what `show` prints
};
// Reads a file of any of the four kinds (chosen by its mark) into its JSON form.
Decoded DecodeFile(const std::string& path);

// Writes the file a form describes. A failure carries the message lines to print: the
// system's own message, followed by the field of the form that caused it where one did.
Status BuildFile(const Json& form, const std::string& outPath);

// Writes a new default kit ("kit"), the default key mapping ("map") or an empty pattern ("ptn").
Status NewFile(std::string_view kind, const std::string& outPath);

// Per kind (FileForms*.cpp). The From* functions throw FormError, which BuildFile catches.
Decoded DecodeKit(std::span<const std::uint8_t> image, const std::string& fileName);
Decoded DecodeMap(std::span<const std::uint8_t> image, const std::string& fileName);
Decoded DecodePattern(std::span<const std::uint8_t> image, const std::string& fileName);
Decoded DecodeSong(std::span<const std::uint8_t> image, const std::string& fileName);
Status BuildKit(const Json& form, const std::string& outPath);
Status BuildMap(const Json& form, const std::string& outPath);
Status BuildPattern(const Json& form, const std::string& outPath);
Status BuildSong(const Json& form, const std::string& outPath);

// A system message caused by one field of the form: the message, then the field on its own line.
[[noreturn]] void RefuseWithField(const Status& status, const std::string& field);
// The message for a writer that fails without one of its own.
Status WriteFailure(const Status& status, const std::string& path);

}  // namespace veldo::cli
