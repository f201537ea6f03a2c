// Which port a command uses: the option's index, name or "auto"; without it the stored port by
// name, then by index, when it is listed; else the search for the module.

#include <gtest/gtest.h>

#include <sstream>

#include "PortChoice.h"
#include "common/Messages.h"

namespace veldo::cli {
namespace {

TEST(PortChoice, OptionThenStoredNameThenStoredIndexElseTheSearch) {
    const std::vector<std::string> names = {"asilent:out", "vsim:vsim", "synth:in"};
    const auto nameOf = [&](unsigned i) { return names[i]; };
    struct Row {
        std::optional<std::string> option;
        int storedIndex;
        std::string storedName;
        int chosen;
    };
    const Row rows[] = {
        {"1", 0, "", 1},
        {"vsim:vsim", 0, "synth:in", 1},
        {"auto", 1, "vsim:vsim", kSearchPort},
        {std::nullopt, 0, "vsim:vsim", 1},           // the stored name wins over its index
        {std::nullopt, 1, "gone:out", kSearchPort},  // the chosen port is not there
        {std::nullopt, 2, "", 2},                    // no name stored: the index
        {std::nullopt, 3, "", kSearchPort},          // an index beyond the list
        {std::nullopt, -1, "", kSearchPort},         // nothing was ever chosen
    };
    for (const Row& r : rows) {
        std::ostringstream out, err;
        const Console console{out, err};
        EXPECT_EQ(ChoosePort(console, r.option, r.storedIndex, r.storedName, 3, nameOf), r.chosen)
            << r.option.value_or("(none)") << " " << r.storedIndex << " " << r.storedName;
        EXPECT_TRUE(err.str().empty());
    }
}

TEST(PortChoice, AnOptionThatNamesNoPortIsRefused) {
    const auto nameOf = [](unsigned) { return std::string("vsim:vsim"); };
    for (const std::string option : {"1", "-1", "vsim", "Auto"}) {
        std::ostringstream out, err;
        const Console console{out, err};
        EXPECT_EQ(ChoosePort(console, option, 0, "", 1, nameOf), -1) << option;
        EXPECT_EQ(err.str(), std::string(msg::kNoSuchPort) + option + "\n");
    }
}

}  // namespace
}  // namespace veldo::cli
