#pragma once
// A pattern: the four sections Main A, A Fill, Main B and B Fill, in that order.

#include <array>
#include <cassert>

#include "pattern/CPatternSection.h"

namespace veldo {

enum SectionIndex : int { kMainA = 0, kAFill = 1, kMainB = 2, kBFill = 3 };

class CPattern {
public:
    static constexpr int kSectionCount = 4;

    // `index` is 0 to 3 (see SectionIndex).
    CPatternSection& Section(int index) {
        assert(index >= 0 && index < kSectionCount);
        return sections_[static_cast<std::size_t>(index)];
    }
    const CPatternSection& Section(int index) const {
        assert(index >= 0 && index < kSectionCount);
        return sections_[static_cast<std::size_t>(index)];
    }

    void Clear();

private:
    std::array<CPatternSection, kSectionCount> sections_;
};

}  // namespace veldo
