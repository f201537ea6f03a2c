#pragma once
// The settings file's text held in memory: sections in square brackets, "key=value" lines.
// Lookups follow the rules of the profile functions the file format comes from: section and
// key names compare without regard to letter case, blanks around names and values do not
// count, lines starting with ';' are comments, the first of two equal keys wins. Lines the
// program does not change are kept as they were, so a hand-edited file keeps its comments and
// its order; new keys go to the end of their section, new sections to the end of the text.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldo {

class IniDocument {
public:
    IniDocument() = default;

    // Reads both "\n" and "\r\n" line endings.
    static IniDocument Parse(std::string_view text);
    // The whole text, every line ended by "\n"; empty for an empty document.
    std::string Text() const;

    // The value of `key` in `section`, trimmed; nothing when the section or the key (a line
    // with an equals sign) is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // The lines of `section` in file order, as the profile's section read hands them over:
    // trimmed, without comments and blank lines. Empty when the section is missing.
    std::vector<std::string> SectionLines(std::string_view section) const;

    // The lines of `section` that name a key, in file order: (key, value), both trimmed. A
    // line starting with '=' names none. Empty when the section is missing.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    // Sets `key` in `section` to `value`: the first line of that key is rewritten (keeping the
    // key's spelling in the file), else a line is added after the section's last line, else
    // the section is added at the end.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Range {
        std::size_t begin;  // first line after the header
        std::size_t end;    // the next header, or the end of the text
    };
    std::optional<Range> FindSection(std::string_view section) const;

    std::vector<std::string> lines_;
};

}  // namespace veldo
