/*
 * Checks the table of file kinds and the lookups built on it. Every entry must differ from the
 * others in extension, module prefix, remembered section and page. A path or module name must
 * resolve to the right kind, or to none.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/FileKinds.h"

namespace veldo {
namespace {

TEST(FileKinds, EachKindHasItsOwnExtensionPrefixFolderAndPage) {
    std::set<std::string> extensions, prefixes, sections;
    std::set<int> pages;
    for (const FileKind& kind : kFileKinds) {
        extensions.insert(std::string(kind.extension));
        prefixes.insert(std::string(kind.modulePrefix));
        sections.insert(kind.rememberedSection);
        pages.insert(kind.page);
        // Both lookups are compared by address, so they must hand back the very entry in
        // kFileKinds, not an equal copy.
        EXPECT_EQ(&FileKindOf(kind.id), &kind);
        EXPECT_EQ(FileKindOnPage(kind.page), &kind);
    }
    EXPECT_EQ(extensions.size(), kFileKinds.size());
    EXPECT_EQ(prefixes.size(), kFileKinds.size());
    EXPECT_EQ(sections.size(), kFileKinds.size());
    // Pages are compared as an exact set, so the kinds must fill pages 0 to 3 with no gap, and
    // page 4 has no kind.
    EXPECT_EQ(pages, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(FileKindOnPage(4), nullptr);
}

struct LookUpCase {
    const char* text;
    const FileKind* byPath;
    const FileKind* byModuleName;
};

TEST(FileKinds, AreFoundByExtensionAndByModuleName) {
    const FileKind& kit = FileKindOf(FileKindId::Kit);
    const FileKind& pattern = FileKindOf(FileKindId::Pattern);
    const FileKind& song = FileKindOf(FileKindId::Song);
    const FileKind& map = FileKindOf(FileKindId::Configuration);
    // Path lookup goes by the file name's last extension in any letter case, so "Kit001.kit.bak"
    // and "/dir.kit/Readme" give none. Module name lookup finds "Song000" and "Kit001.kit.bak" but
    // not a name with leading folders.
    const LookUpCase cases[] = {
        {"/a/b/Kit001.kit", &kit, nullptr},    {"PTN004.PTN", &pattern, &pattern},
        {"Song000", nullptr, &song},           {"config001.map", &map, &map},
        {"/dir.kit/Readme", nullptr, nullptr}, {"Kit001.kit.bak", nullptr, &kit},
        {"Data007.bin", nullptr, nullptr},
    };
    for (const LookUpCase& c : cases) {
        EXPECT_EQ(FileKindForPath(c.text), c.byPath) << c.text;
        EXPECT_EQ(FileKindForModuleName(c.text), c.byModuleName) << c.text;
    }
    // Extension lookup ignores letter case.
    EXPECT_EQ(FileKindForExtension("SONG"), &song);
    EXPECT_EQ(DottedExtension(map), ".map");
}

}  // namespace
}  // namespace veldo
