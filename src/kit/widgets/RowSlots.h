// The item objects of a list's rows, by row index. A virtual list may count
// a hundred million rows and make an object only for those shown or asked
// for: the slots are held in pages made when a slot in them is first set,
// so a row near the end costs a page, not a slot for every row above it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::widgets {

template <class I>
class RowSlots {
public:
    static constexpr size_t kPage = 1024;

    size_t size() const { return length; }

    // The item in `row`, null past the end or where none was made.
    I* get(size_t row) const {
        if (row >= length) return nullptr;
        const Page* page = pages[row / kPage].get();
        return page ? (*page)[row % kPage].get() : nullptr;
    }

    // Sets `row` (below size()), making its page.
    void put(size_t row, kithelper::Ref<I> item) {
        if (row >= length) return;
        std::unique_ptr<Page>& page = pages[row / kPage];
        if (!page) {
            if (!item) return;
            page = std::make_unique<Page>();
        }
        (*page)[row % kPage] = std::move(item);
    }

    // Slots past `count` are dropped; new ones are empty.
    void resize(size_t count) {
        if (count < length && count % kPage != 0) {
            if (Page* last = pages[count / kPage].get()) {
                for (size_t i = count % kPage; i < kPage; ++i) (*last)[i] = nullptr;
            }
        }
        pages.resize((count + kPage - 1) / kPage);
        length = count;
    }

    void assign(size_t count) {
        clear();
        resize(count);
    }

    void clear() {
        pages.clear();
        length = 0;
    }

    // Calls `f(row, item)` for each made slot in [begin, end), in row order;
    // pages never made are skipped. `f` must not change the slots.
    template <class F>
    void forEachMade(size_t begin, size_t end, F&& f) const {
        end = std::min(end, length);
        for (size_t row = begin; row < end;) {
            const Page* page = pages[row / kPage].get();
            const size_t pageEnd = std::min(end, (row / kPage + 1) * kPage);
            if (page) {
                for (; row < pageEnd; ++row) {
                    if (I* item = (*page)[row % kPage].get()) f(row, item);
                }
            }
            row = pageEnd;
        }
    }

    // The made items, in row order.
    std::vector<kithelper::Ref<I>> made() const {
        std::vector<kithelper::Ref<I>> all;
        forEachMade(0, length, [&](size_t, I* item) { all.emplace_back(item); });
        return all;
    }

    // Moves slots [from, end) to start at `to`, as std::move (or
    // std::move_backward) over the rows would: the slots written take the
    // moved ones, empty ones included, and those left behind are empty.
    // Costs the pages in the two ranges and the items made there.
    void move(size_t from, size_t end, size_t to) {
        end = std::min(end, length);
        if (from >= end || from == to) return;
        const size_t span = end - from;
        if (to > length || span > length - to) return;
        std::vector<std::pair<size_t, kithelper::Ref<I>>> moved;
        takeMade(from, end,
                 [&](size_t row, kithelper::Ref<I> item) { moved.emplace_back(row - from + to, std::move(item)); });
        empty(to, to + span);
        for (auto& [row, item] : moved) put(row, std::move(item));
    }

    // Empties the slots [begin, end).
    void empty(size_t begin, size_t end) {
        takeMade(begin, std::min(end, length), [](size_t, kithelper::Ref<I>) {});
    }

    // The row of `item` below `end`, or -1; pages never made are skipped.
    // From the end down when `backward` (a search from the nearer end).
    long long find(const I* item, size_t end, bool backward) const {
        end = std::min(end, length);
        const size_t pageCount = (end + kPage - 1) / kPage;
        for (size_t k = 0; k < pageCount; ++k) {
            const size_t p = backward ? pageCount - 1 - k : k;
            const Page* page = pages[p].get();
            if (!page) continue;
            const size_t first = p * kPage, last = std::min(end, first + kPage);
            for (size_t row = first; row < last; ++row) {
                if ((*page)[row % kPage].get() == item) return static_cast<long long>(row);
            }
        }
        return -1;
    }

private:
    using Page = std::array<kithelper::Ref<I>, kPage>;

    // Empties the made slots in [begin, end), handing each to `f`.
    template <class F>
    void takeMade(size_t begin, size_t end, F&& f) {
        for (size_t row = begin; row < end;) {
            Page* page = pages[row / kPage].get();
            const size_t pageEnd = std::min(end, (row / kPage + 1) * kPage);
            if (page) {
                for (; row < pageEnd; ++row) {
                    if (kithelper::Ref<I>& slot = (*page)[row % kPage]) f(row, std::move(slot));
                }
            }
            row = pageEnd;
        }
    }

    std::vector<std::unique_ptr<Page>> pages;
    size_t length = 0;
};

}  // namespace kit::widgets
