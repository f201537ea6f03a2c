/*
 * Clearing a pattern clears each of its four sections in turn.
 */
#include "pattern/CPattern.h"

namespace veldo {

void CPattern::Clear() {
    for (auto& s : sections_) s.Clear();
}

}  // namespace veldo
