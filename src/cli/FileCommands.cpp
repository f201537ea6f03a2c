/*
 * Wraps the show, build and new subcommands: they call the file-form functions and turn each
 * Status into printed lines and an exit code through Report.
 */
#include "FileCommands.h"

#include <ostream>

#include "FileForms.h"
#include "common/FileIo.h"
#include "common/Messages.h"

namespace veldo::cli {

int Report(const Console& console, const Status& status) {
    // A successful status prints nothing and gives 0, and every failure gives 1. An empty message
    // gives no line but still fails.
    if (status.ok()) return kExitOk;
    if (!status.message().empty()) console.err << status.message() << "\n";
    return kExitFailed;
}

int ShowCommand(const GlobalOptions& global, const Console& console, const std::string& path) {
    const Decoded decoded = DecodeFile(path);
    if (!decoded.status) return Report(console, decoded.status);
    // Indents by 2 spaces and leaves non-ASCII text unescaped. Invalid UTF-8 in a name is replaced
    // instead of making dump throw.
    if (global.json)
        console.out << decoded.form.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    else
        console.out << decoded.text;
    return kExitOk;
}

int BuildCommand(const Console& console, const std::string& jsonPath, const std::string& outPath) {
    const auto text = ReadWholeFile(jsonPath);
    // Parsing with exceptions off marks bad JSON as discarded. A file that cannot be read leaves a
    // null Json, and both cases give the same unreadable message naming the path.
    const Json form = text ? Json::parse(text->begin(), text->end(), nullptr, false) : Json();
    if (!text || form.is_discarded())
        return Report(console, Status::Fail(msg::kJsonUnreadable, jsonPath));
    return Report(console, BuildFile(form, outPath));
}

int NewCommand(const Console& console, const std::string& kind, const std::string& outPath) {
    return Report(console, NewFile(kind, outPath));
}

}  // namespace veldo::cli
