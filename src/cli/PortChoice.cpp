/*
 * Turns a port option's text into a port index. "auto" selects the module search, digits give an
 * index below count, and other text must match a port name exactly. Without the option, the stored
 * choice decides.
 */
#include "PortChoice.h"

#include <ostream>

#include "common/Messages.h"
#include "common/Text.h"

namespace veldo::cli {

namespace {

constexpr char kAuto[] = "auto";

}  // namespace

int ChoosePort(const Console& console, const std::optional<std::string>& option, int storedIndex,
               const std::string& storedName, unsigned count,
               const std::function<std::string(unsigned)>& nameOf) {
    if (!option) {
        std::vector<std::string> names;
        for (unsigned i = 0; i < count; ++i) names.push_back(nameOf(i));
        return StoredPortIndex(names, storedIndex, storedName);
    }
    const std::string& text = *option;
    if (text == kAuto) return kSearchPort;
    // Text containing a minus sign is compared as a name. A number out of range, such as "5" with
    // 3 ports, is not then tried as a name and ends in the error.
    if (!text.empty() && IsNumberText(text) && text.find('-') == std::string::npos) {
        const int index = NumberValue(text);
        if (static_cast<unsigned>(index) < count) return index;
    } else {
        for (unsigned i = 0; i < count; ++i)
            if (nameOf(i) == text) return static_cast<int>(i);
    }
    console.err << msg::kNoSuchPort << text << "\n";
    return -1;
}

}  // namespace veldo::cli
