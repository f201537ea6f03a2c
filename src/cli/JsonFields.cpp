/*
 * Field-checked accessors over the JSON forms. Every failure throws FormError through RefuseField.
 * NeedMember is the base: it checks that the parent is an object and that the key is present.
 * NeedArray, NeedString and NeedInt add type checks on top of it, and each names the field it was
 * reading by its full dotted and indexed path.
 */
#include "JsonFields.h"

#include "common/Messages.h"

namespace veldo::cli {

void RefuseField(std::string_view message, const std::string& field) {
    // The field path is appended directly after the message text, with no separator added here.
    throw FormError{std::string(message) + field};
}

std::string FieldPath(const std::string& parent, std::string_view key) {
    // An empty parent yields the bare key: ("", "name") gives "name", while ("sections[2]",
    // "label") gives "sections[2].label".
    return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

std::string FieldPath(const std::string& parent, std::size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

const Json& NeedMember(const Json& object, std::string_view key, const std::string& parent) {
    const std::string field = FieldPath(parent, key);
    // When the parent is not an object, the parent is the field named, or "(top)" at the root.
    if (!object.is_object()) RefuseField(msg::kJsonWrongType, parent.empty() ? "(top)" : parent);
    const auto it = object.find(key);
    // An explicit null counts as a missing field.
    if (it == object.end() || it->is_null()) RefuseField(msg::kJsonMissingField, field);
    return *it;
}

const Json& NeedArray(const Json& object, std::string_view key, const std::string& parent) {
    const Json& value = NeedMember(object, key, parent);
    if (!value.is_array()) RefuseField(msg::kJsonWrongType, FieldPath(parent, key));
    return value;
}

std::string NeedString(const Json& object, std::string_view key, const std::string& parent) {
    const Json& value = NeedMember(object, key, parent);
    if (!value.is_string()) RefuseField(msg::kJsonWrongType, FieldPath(parent, key));
    return value.get<std::string>();
}

int NeedInt(const Json& value, const std::string& field, int min, int max) {
    if (value.is_null()) RefuseField(msg::kJsonMissingField, field);
    if (!value.is_number_integer()) RefuseField(msg::kJsonWrongType, field);
    // Values too large for a signed 64-bit number are out of every range.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(max))
        RefuseField(msg::kJsonOutOfRange, field);
    const auto v = value.get<std::int64_t>();
    // Both ends of the range are inclusive.
    if (v < min || v > max) RefuseField(msg::kJsonOutOfRange, field);
    return static_cast<int>(v);
}

int NeedInt(const Json& object, std::string_view key, const std::string& parent, int min, int max) {
    return NeedInt(NeedMember(object, key, parent), FieldPath(parent, key), min, max);
}

}  // namespace veldo::cli
