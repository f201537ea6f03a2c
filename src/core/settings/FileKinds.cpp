#include "settings/FileKinds.h"

#include "common/Text.h"

namespace veldo {

const FileKind& FileKindOf(FileKindId id) {
    for (const FileKind& kind : kFileKinds)
        if (kind.id == id) return kind;
    return kFileKinds[0];
}

const FileKind* FileKindOnPage(int page) {
    for (const FileKind& kind : kFileKinds)
        if (kind.page == page) return &kind;
    return nullptr;
}

const FileKind* FileKindForExtension(std::string_view extension) {
    for (const FileKind& kind : kFileKinds)
        if (EqualsIgnoreCase(kind.extension, extension)) return &kind;
    return nullptr;
}

const FileKind* FileKindForPath(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return nullptr;
    return FileKindForExtension(name.substr(dot + 1));
}

const FileKind* FileKindForModuleName(std::string_view name) {
    for (const FileKind& kind : kFileKinds)
        if (StartsWithIgnoreCase(name, kind.modulePrefix)) return &kind;
    return nullptr;
}

std::string DottedExtension(const FileKind& kind) { return "." + std::string(kind.extension); }

}  // namespace veldo
