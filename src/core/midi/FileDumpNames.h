#pragma once
// File names between the PC and the module. The module numbers its files from 000 (Kit000,
// Ptn004, Song000, Config000); the PC shows and stores them one higher, with the extension of
// their kind (Kit001.kit). The number is the last three characters of the part of the name
// before its first '.'; a name shorter than three characters there has no number and keeps it.

#include <cstdint>
#include <string>
#include <string_view>

namespace veldo {

// Local to module, for a request and for file names in general: the number is lowered by one
// (not below 0) when its three characters are all digits or '-'. The extension stays:
// Kit001.kit -> Kit000.kit, Kit000.kit -> Kit000.kit.
std::string LocalToModuleName(std::string_view localName);

// Local to module for a download: the three characters are always read as a decimal number,
// so that a name without digits there gets 000: MySong.song -> MyS000.song.
std::string LocalToModuleNameForSend(std::string_view localName);

// Module to local, for the listing: the number is raised by one when its three characters are
// all digits or '-', and the extension follows the name's prefix in lower case ("kit" .kit,
// "ptn" .ptn, "song" .song, "config" .map). A name of no known kind keeps whatever followed
// its first '.': Kit000 -> Kit001.kit, Ptn004 -> Ptn005.ptn, Foo123 -> Foo124.
std::string ModuleToLocalName(std::string_view moduleName);

// The file a received header is written to: the name up to its first '.', the extension of its
// prefix or else of its file type number (none for a number outside the table), and the
// number raised by one as for the listing: Kit000 -> Kit001.kit, Kit000.kit -> Kit001.kit,
// Data007 of type "BIN " -> Data008.bin. Empty when nothing is left of the name.
std::string ReceiveFileName(std::string_view receivedName, std::uint8_t typeNumber);

// Whether a name the module sent may become part of a path: 1 to 64 printable ASCII
// characters, no '/' or '\\', no "..".
bool IsSafeModuleName(std::string_view name);

}  // namespace veldo
