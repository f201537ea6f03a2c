#pragma once
// Reading the JSON forms of `build`: each accessor names the field it was looking at, as
// "pads[3].voice", when the form lacks it or holds the wrong thing.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace veldo::cli {

using Json = nlohmann::ordered_json;

// Thrown inside the command line only, and turned into the message at the command's edge.
struct FormError {
    std::string text;
};

[[noreturn]] void RefuseField(std::string_view message, const std::string& field);

std::string FieldPath(const std::string& parent, std::string_view key);
std::string FieldPath(const std::string& parent, std::size_t index);

const Json& NeedMember(const Json& object, std::string_view key, const std::string& parent);
const Json& NeedArray(const Json& object, std::string_view key, const std::string& parent);
std::string NeedString(const Json& object, std::string_view key, const std::string& parent);
// An integer; `min`..`max` is the range the form itself allows (values the system checks with
// its own messages are passed on wide and tested there).
int NeedInt(const Json& object, std::string_view key, const std::string& parent, int min, int max);
int NeedInt(const Json& value, const std::string& field, int min, int max);

}  // namespace veldo::cli
