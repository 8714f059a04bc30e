// A list of event handlers that handlers may change while it is being raised.
//
// A raise walks the array it started with. While a raise is running, adding
// or removing a handler replaces the list's array by an edited copy, so the
// running raise still calls exactly the handlers it started with and a new
// handler is first called by the next raise. Outside a raise the array is
// edited in place; removing from the middle moves the last handler into the
// gap, so the calling order of the rest may change.
//
// "A raise is running" is a nesting count, not a flag: an inner raise of the
// same list must not make the outer one's array editable in place. A raise
// that a handler's exception ended leaves the array marked as if still being
// raised, until the next complete raise clears the mark, so the aborted walk's
// array is never edited behind anyone's back.
//
// A handler may end the object that holds the list (a timer whose tick
// disposes of it): the raise still calls every handler it started with and
// then leaves without touching the list again.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace forms::event {

template <typename Sender, typename Args>
struct Handler {
    using Fn = void (*)(void* context, Sender* sender, Args& args);
    void* context = nullptr;
    Fn fn = nullptr;

    // Two handlers are the same handler when both context and function match.
    friend bool operator==(const Handler& a, const Handler& b) { return a.context == b.context && a.fn == b.fn; }
};

template <typename Sender, typename Args>
class HandlerList {
public:
    using H = Handler<Sender, Args>;

    HandlerList() = default;
    // A copy shares the handlers, not the raises running on the original.
    HandlerList(const HandlerList& other) : array_(other.array_) {}
    HandlerList& operator=(const HandlerList& other) {
        array_ = other.array_;
        return *this;
    }
    ~HandlerList() {
        for (Raise* r = raises_; r; r = r->outer) r->listAlive = false;
    }

    void add(H h) {
        if (!array_) {
            array_ = std::make_shared<Array>();
            array_->items.push_back(h);
        } else if (!array_->marked()) {
            array_->items.push_back(h);
        } else {
            auto copy = std::make_shared<Array>();
            copy->items = array_->items;
            copy->items.push_back(h);
            array_ = std::move(copy);
        }
    }
    void add(void* context, typename H::Fn fn) { add(H{context, fn}); }
    HandlerList& operator+=(H h) {
        add(h);
        return *this;
    }

    void remove(H h) {
        if (!array_) return;
        auto& items = array_->items;
        size_t i = 0;
        while (i < items.size() && !(items[i] == h)) ++i;
        if (i == items.size()) return;
        if (items.size() == 1) {
            array_.reset();
        } else if (array_->marked()) {
            auto copy = std::make_shared<Array>();
            copy->items = items;
            copy->items.erase(copy->items.begin() + static_cast<std::ptrdiff_t>(i));
            array_ = std::move(copy);
        } else {
            if (i != items.size() - 1) items[i] = items.back();
            items.pop_back();
        }
    }
    void remove(void* context, typename H::Fn fn) { remove(H{context, fn}); }

    void raise(Sender* sender, Args& args) {
        if (!array_) return;
        std::shared_ptr<Array> walked = array_;  // stays alive while it is walked
        Raise frame(*this);
        ++walked->raising;
        walked->aborted = true;  // cleared below unless a handler throws
        size_t n = walked->items.size();
        try {
            for (size_t i = 0; i < n; ++i) {
                H h = walked->items[i];
                h.fn(h.context, sender, args);
            }
        } catch (...) {
            --walked->raising;
            throw;
        }
        --walked->raising;
        if (walked->raising == 0) walked->aborted = false;
        if (!frame.listAlive) return;  // a handler ended the list's owner
        if (array_ && array_ != walked && array_->raising == 0) array_->aborted = false;
    }

    // Number of handlers.
    size_t size() const { return array_ ? array_->items.size() : 0; }
    bool empty() const { return size() == 0; }

private:
    struct Array {
        std::vector<H> items;
        int raising = 0;  // raises walking this array right now
        bool aborted = false;  // a raise of it ended by an exception
        bool marked() const { return raising > 0 || aborted; }
    };
    // One per raise running on this list, innermost first; the list's end
    // tells each of them that it is gone.
    struct Raise {
        explicit Raise(HandlerList& list) : list(list), outer(list.raises_) { list.raises_ = this; }
        ~Raise() {
            if (listAlive) list.raises_ = outer;
        }
        Raise(const Raise&) = delete;
        Raise& operator=(const Raise&) = delete;
        HandlerList& list;
        Raise* outer;
        bool listAlive = true;
    };
    std::shared_ptr<Array> array_;
    Raise* raises_ = nullptr;
};

}  // namespace forms::event
