/*
 * Keeps the settings text as a vector of lines and answers every query by scanning it again.
 * FindSection finds a header and the lines up to the next header; Value, SectionLines, Entries and
 * SetValue each work inside that span. SetValue only rewrites or inserts single lines, so lines it
 * does not touch stay as parsed, apart from a stripped trailing '\r'.
 */
#include "settings/IniDocument.h"

#include <utility>

#include "common/Text.h"

namespace veldo {

namespace {

// "[name]" with anything after the last bracket ignored; a line that opens a bracket and never
// closes it is no header. Every lookup runs over every line, so nothing here copies.
std::optional<std::string_view> HeaderName(std::string_view line) {
    const std::string_view t = TrimView(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const auto close = t.find_last_of(']');
    if (close == std::string_view::npos || close == 0) return std::nullopt;
    // The last ']' closes the name: "[ Main ] ; x" gives "Main", and "[a]b]" gives "a]b".
    return TrimView(t.substr(1, close - 1));
}

bool IsBlankOrComment(std::string_view trimmed) {
    return trimmed.empty() || trimmed.front() == ';';
}

// Views into the line.
struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> SplitKeyValue(std::string_view line) {
    const std::string_view t = TrimView(line);
    if (IsBlankOrComment(t)) return std::nullopt;
    // The split is at the first '=', so a value may hold more: "a=b=c" gives key "a" and value
    // "b=c".
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyValue{TrimView(t.substr(0, eq)), TrimView(t.substr(eq + 1))};
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument doc;
    std::size_t start = 0;
    // A final '\n' adds no empty last line, because the loop stops once start reaches the end;
    // "a\n\nb" still gives three lines.
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Only one '\r' before the '\n' is removed, so "\r\n" files read the same as "\n" files.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        doc.lines_.emplace_back(line);
        start = end + 1;
    }
    return doc;
}

std::string IniDocument::Text() const {
    std::string text;
    for (const auto& line : lines_) {
        text += line;
        text += '\n';
    }
    return text;
}

std::optional<IniDocument::Range> IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = HeaderName(lines_[i]);
        // The first matching header is used; a later section of the same name is never read or
        // written.
        if (!name || !EqualsIgnoreCase(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines_.size() && !HeaderName(lines_[end])) ++end;
        return Range{i + 1, end};
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
    const auto range = FindSection(section);
    if (!range) return std::nullopt;
    for (std::size_t i = range->begin; i < range->end; ++i) {
        const auto kv = SplitKeyValue(lines_[i]);
        // The first matching key in the section wins, as the format's profile functions do.
        if (kv && EqualsIgnoreCase(kv->key, key)) return std::string(kv->value);
    }
    return std::nullopt;
}

std::vector<std::string> IniDocument::SectionLines(std::string_view section) const {
    std::vector<std::string> result;
    const auto range = FindSection(section);
    if (!range) return result;
    for (std::size_t i = range->begin; i < range->end; ++i) {
        const std::string_view t = TrimView(lines_[i]);
        if (!IsBlankOrComment(t)) result.emplace_back(t);
    }
    return result;
}

std::vector<std::pair<std::string, std::string>> IniDocument::Entries(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const auto range = FindSection(section);
    if (!range) return entries;
    for (std::size_t i = range->begin; i < range->end; ++i) {
        const auto kv = SplitKeyValue(lines_[i]);
        // A line such as "=value" has an empty key and is skipped.
        if (kv && !kv->key.empty()) entries.emplace_back(kv->key, kv->value);
    }
    return entries;
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string fresh = std::string(key) + "=" + std::string(value);
    const auto range = FindSection(section);
    if (!range) {
        // A blank line before a new section keeps the file readable by eye.
        if (!lines_.empty() && !TrimView(lines_.back()).empty()) lines_.emplace_back();
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(fresh);
        return;
    }
    for (std::size_t i = range->begin; i < range->end; ++i) {
        const auto kv = SplitKeyValue(lines_[i]);
        if (kv && EqualsIgnoreCase(kv->key, key)) {
            // The key keeps its spelling from the file, but any spacing around '=' is dropped: "
            // Key = v" becomes "Key=new".
            lines_[i] = std::string(kv->key) + "=" + std::string(value);
            return;
        }
    }
    // After the section's last line, not after the blank lines that part it from the next.
    std::size_t at = range->end;
    while (at > range->begin && TrimView(lines_[at - 1]).empty()) --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), fresh);
}

}  // namespace veldo
