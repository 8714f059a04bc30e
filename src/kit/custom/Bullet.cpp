/*
 * Keeps the lines a bullet marks as a sorted, duplicate-free vector. A line's position in it is
 * its bullet number. addIndices merges in a run of lines, indexOf finds a line's position, and
 * removeIndices follows a text edit.
 */
#include "kit/custom/Bullet.h"

#include <algorithm>

#include "kit/KIT.h"

namespace kit::custom {

Bullet::Bullet(Ref<StyleRange> style_, int type_) : type(type_), style(std::move(style_)) {
    if (!style) KIT::error(KIT::ERROR_ARGUMENT_NULL);
}

uint32_t Bullet::toHash() const { return style->toHash() ^ static_cast<uint32_t>(type); }

int Bullet::size() const { return static_cast<int>(linesIndices.size()); }

int Bullet::indexOf(int line) const {
    const auto it = std::find(linesIndices.begin(), linesIndices.end(), line);
    return it == linesIndices.end() ? -1 : static_cast<int>(it - linesIndices.begin());
}

// Replaces the marked lines inside the run with the whole run, so the vector stays sorted and
// distinct. For example, {1,3,7} with addIndices(2,3) erases {3} and inserts {2,3,4}, giving
// {1,2,3,4,7}.
void Bullet::addIndices(int startLine, int lineCount) {
    if (lineCount <= 0) return;
    const auto from = std::lower_bound(linesIndices.begin(), linesIndices.end(), startLine);
    const auto to = std::lower_bound(from, linesIndices.end(), startLine + lineCount);
    std::vector<int> added(static_cast<size_t>(lineCount));
    for (int i = 0; i < lineCount; ++i) added[static_cast<size_t>(i)] = startLine + i;
    const auto at = linesIndices.erase(from, to);
    linesIndices.insert(at, added.begin(), added.end());
}

std::vector<int> Bullet::removeIndices(int startLine, int replaceLineCount, int newLineCount, Update update) {
    if (linesIndices.empty() || startLine > linesIndices.back()) return {};
    const int endLine = startLine + replaceLineCount;
    const int delta = newLineCount - replaceLineCount;
    const auto first = std::lower_bound(linesIndices.begin(), linesIndices.end(), startLine);
    const auto moved = std::lower_bound(first, linesIndices.end(), endLine);
    if (update == Update::shift)
        for (auto it = moved; it != linesIndices.end(); ++it) *it += delta;
    std::vector<int> later(moved, linesIndices.end());
    linesIndices.erase(first, moved);
    return later;
}

}  // namespace kit::custom
