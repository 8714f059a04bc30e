#include "kit/custom/DefaultContent.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>

#include "kit/KIT.h"
#include "kit/custom/TextChangeListener.h"
#include "kit/custom/TextChangedEvent.h"
#include "kit/custom/TextChangingEvent.h"
#include "kit/kithelper/Invariant.h"

namespace kit::custom {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// Offsets are ints: a longer text could not be addressed.
void checkSize(size_t size) {
    if (size > static_cast<size_t>(INT_MAX)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
}

}  // namespace

// No listener can be registered yet, so the TextSet notice goes to nobody.
DefaultContent::DefaultContent() { reindex(); }

void DefaultContent::addTextChangeListener(TextChangeListener* listener) {
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    listeners_.push_back({listener, Ref<Object>(dynamic_cast<Object*>(listener))});
}

void DefaultContent::removeTextChangeListener(TextChangeListener* listener) {
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const Registration& r) { return r.listener == listener; });
    if (it != listeners_.end()) listeners_.erase(it);
}

int DefaultContent::getCharCount() const { return static_cast<int>(buffer_.size()) - (gapEnd_ - gapStart_); }

char DefaultContent::at(int offset) const {
    return buffer_[static_cast<size_t>(offset < gapStart_ ? offset : offset + (gapEnd_ - gapStart_))];
}

int DefaultContent::lineStart(int lineIndex) const {
    if (lineIndex < lineGapStart_) return starts_[static_cast<size_t>(lineIndex)];
    return starts_[static_cast<size_t>(lineIndex + (lineGapEnd_ - lineGapStart_))] + shift_;
}

int DefaultContent::getLineCount() const { return static_cast<int>(starts_.size()) - (lineGapEnd_ - lineGapStart_); }

std::string DefaultContent::getLineDelimiter() const { return "\r\n"; }

int DefaultContent::adjustOffset(int offset) const { return offset; }

int DefaultContent::getOffsetAtLine(int lineIndex) const {
    if (lineIndex < 0 || lineIndex >= getLineCount()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    return lineStart(lineIndex);
}

int DefaultContent::getLineAtOffset(int offset) const {
    if (offset < 0 || offset > getCharCount()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // The last line whose start is at or before the offset.
    int low = 0;
    int high = getLineCount() - 1;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (lineStart(mid) <= offset)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

std::string DefaultContent::getLine(int lineIndex) const {
    if (lineIndex < 0 || lineIndex >= getLineCount()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    const int start = lineStart(lineIndex);
    int end = lineIndex + 1 < getLineCount() ? lineStart(lineIndex + 1) : getCharCount();
    while (end > start && (at(end - 1) == CR || at(end - 1) == LF)) --end;
    return getTextRange(start, end - start);
}

std::string DefaultContent::getTextRange(int start, int length) const {
    if (start < 0 || length < 0 || start > getCharCount() - length) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    const int end = start + length;
    const auto piece = [&](int from, int to) {  // logical range on one side of the gap
        const int shift = from < gapStart_ ? 0 : gapEnd_ - gapStart_;
        return std::string_view(buffer_).substr(static_cast<size_t>(from + shift), static_cast<size_t>(to - from));
    };
    std::string out;
    out.reserve(static_cast<size_t>(length));
    if (end <= gapStart_ || start >= gapStart_) {
        out.append(piece(start, end));
    } else {
        out.append(piece(start, gapStart_));
        out.append(piece(gapStart_, end));
    }
    return out;
}

int DefaultContent::countLines(const std::string& text) {
    int lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == CR) {
            if (i + 1 < text.size() && text[i + 1] == LF) ++i;
            ++lines;
        } else if (text[i] == LF) {
            ++lines;
        }
    }
    return lines;
}

bool DefaultContent::isValidReplace(int start, int replaceLength) const {
    const int count = getCharCount();
    if (start < 0 || replaceLength < 0 || start > count - replaceLength) return false;
    const int end = start + replaceLength;
    // The first and last edited positions must not fall between a CR and its LF.
    if (start > 0 && start < count && at(start - 1) == CR && at(start) == LF) return false;
    if (end > 0 && end < count && at(end - 1) == CR && at(end) == LF) return false;
    return true;
}

DefaultContent::Counts DefaultContent::announcedCounts(int start, int replaceLength, const std::string& text) const {
    Counts counts{countLines(getTextRange(start, replaceLength)), countLines(text)};
    const int end = start + replaceLength;
    const int count = getCharCount();
    // A CR left of the edit and an LF right of it join into one break: the
    // notice counts what the line index will hold.
    const bool lfFollows = !text.empty() ? text.front() == LF : end < count && at(end) == LF;
    if (start > 0 && at(start - 1) == CR && lfFollows) {
        if (!text.empty())
            --counts.newLines;
        else
            ++counts.replaceLines;
    }
    if (!text.empty() && text.back() == CR && end < count && at(end) == LF) ++counts.replaceLines;
    return counts;
}

void DefaultContent::replaceTextRange(int start, int replaceLength, const std::string& text) {
    checkSize(text.size());
    if (!isValidReplace(start, replaceLength)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (static_cast<int64_t>(getCharCount()) - replaceLength + static_cast<int64_t>(text.size()) > INT_MAX)
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    const auto alive = keepAlive(this);  // change listeners may drop the widget holding the content
    // Listeners that heard the first notice keep their state for the change:
    // it is made and announced as done even when one of them fails, and the
    // first failure is raised afterwards.
    std::exception_ptr failure = sendChanging(start, replaceLength, text, announcedCounts(start, replaceLength, text));
    store(start, replaceLength, text);
    notify(failure, [&](TextChangeListener* l) {
        TextChangedEvent event(Ref<Object>(static_cast<Object*>(this)));
        l->textChanged(&event);
    });
    if (failure) std::rethrow_exception(failure);
}

std::exception_ptr DefaultContent::sendChanging(int start, int replaceLength, const std::string& text, Counts counts) {
    std::exception_ptr failure;
    notify(failure, [&](TextChangeListener* l) {
        TextChangingEvent event(Ref<Object>(static_cast<Object*>(this)));
        event.start = start;
        event.newText = text;
        event.replaceCharCount = replaceLength;
        event.newCharCount = static_cast<int>(text.size());
        event.replaceLineCount = counts.replaceLines;
        event.newLineCount = counts.newLines;
        l->textChanging(&event);
    });
    return failure;
}

template <typename F>
void DefaultContent::notify(std::exception_ptr& failure, F&& call) {
    // A listener may remove itself or others while the notice goes round.
    const std::vector<Registration> registered = listeners_;
    for (const Registration& r : registered) {
        try {
            call(r.listener);
        } catch (...) {
            // The others still hear the notice; the caller raises the first failure.
            if (!failure) failure = std::current_exception();
        }
    }
}

void DefaultContent::setText(const std::string& text) {
    checkSize(text.size());
    // The gap's room is written here, with the text, so the first edit moves
    // the text within memory already in use instead of copying it afresh.
    // Offsets into the buffer are ints too, so the room stops at INT_MAX.
    const size_t room = std::min(static_cast<size_t>(std::max(kHighWatermark, static_cast<int>(text.size() / 16))),
                                 static_cast<size_t>(INT_MAX) - text.size());
    buffer_.clear();
    buffer_.reserve(text.size() + room);
    buffer_.append(text);
    buffer_.append(room, '\0');
    gapStart_ = static_cast<int>(text.size());
    gapEnd_ = static_cast<int>(buffer_.size());
    reindex();
    QL_INVARIANT(gapsHold());
    const auto alive = keepAlive(this);  // change listeners may drop the widget holding the content
    std::exception_ptr failure;
    notify(failure, [&](TextChangeListener* l) {
        TextChangedEvent event(Ref<Object>(static_cast<Object*>(this)));
        l->textSet(&event);
    });
    if (failure) std::rethrow_exception(failure);
}

void DefaultContent::reindex() {
    starts_.assign(1, 0);
    const int count = getCharCount();
    for (int i = 0; i < count; ++i) {
        const char c = at(i);
        if (c == CR && i + 1 < count && at(i + 1) == LF) ++i;
        if (c == CR || c == LF) starts_.push_back(i + 1);
    }
    // As with the text, the gap's room is written now and not on the first new line.
    lineGapStart_ = static_cast<int>(starts_.size());
    starts_.resize(starts_.size() + static_cast<size_t>(std::max(kLineRoom, lineGapStart_ / 16)));
    lineGapEnd_ = static_cast<int>(starts_.size());
    shift_ = 0;
}

void DefaultContent::moveLineGapTo(int lineIndex) {
    int* data = starts_.data();
    const int gap = lineGapEnd_ - lineGapStart_;
    // Entries crossing the gap take on or drop the pending shift.
    while (lineGapStart_ > lineIndex) {
        --lineGapStart_;
        --lineGapEnd_;
        data[lineGapEnd_] = data[lineGapStart_] - shift_;
    }
    while (lineGapStart_ < lineIndex) {
        data[lineGapStart_] = data[lineGapStart_ + gap] + shift_;
        ++lineGapStart_;
        ++lineGapEnd_;
    }
}

void DefaultContent::insertLineStarts(const std::vector<int>& starts) {
    const int needed = static_cast<int>(starts.size());
    if (lineGapEnd_ - lineGapStart_ < needed) {
        // Room in proportion to the index keeps its rebuilds rare in long texts.
        const int extra = needed + std::max(kLineRoom, getLineCount() / 16);
        const size_t tail = starts_.size() - static_cast<size_t>(lineGapEnd_);
        starts_.resize(starts_.size() + static_cast<size_t>(extra));
        std::memmove(starts_.data() + lineGapEnd_ + extra, starts_.data() + lineGapEnd_, tail * sizeof(int));
        lineGapEnd_ += extra;
    }
    std::copy(starts.begin(), starts.end(), starts_.begin() + lineGapStart_);
    lineGapStart_ += needed;
}

void DefaultContent::moveGapTo(int position, int room) {
    char* data = buffer_.data();
    if (position < gapStart_) {
        const int n = gapStart_ - position;
        std::memmove(data + gapEnd_ - n, data + position, static_cast<size_t>(n));
        gapStart_ -= n;
        gapEnd_ -= n;
    } else if (position > gapStart_) {
        const int n = position - gapStart_;
        std::memmove(data + gapStart_, data + gapEnd_, static_cast<size_t>(n));
        gapStart_ += n;
        gapEnd_ += n;
    }
    if (gapEnd_ - gapStart_ < room) {
        // The buffer grows in place and the text after the gap moves to its
        // end; room in proportion to the text keeps this rare in large texts.
        // Capped at INT_MAX, which still holds `room`: the caller checked the text's size.
        const int64_t wanted = int64_t{room} + std::max(kHighWatermark, getCharCount() / 16);
        const int extra = static_cast<int>(std::min(wanted, int64_t{INT_MAX} - static_cast<int64_t>(buffer_.size())));
        const size_t tail = buffer_.size() - static_cast<size_t>(gapEnd_);
        buffer_.resize(buffer_.size() + static_cast<size_t>(extra));
        data = buffer_.data();
        std::memmove(data + gapEnd_ + extra, data + gapEnd_, tail);
        gapEnd_ += extra;
    }
}

void DefaultContent::store(int start, int replaceLength, const std::string& text) {
    const int end = start + replaceLength;
    const int delta = static_cast<int>(text.size()) - replaceLength;
    // Lines from the one holding the unit before the edit (whose CR may meet
    // an inserted LF) to the one holding its end are read again.
    const int firstLine = getLineAtOffset(start > 0 ? start - 1 : 0);
    const int lastLine = getLineAtOffset(end);
    const bool hasNext = lastLine + 1 < getLineCount();
    const int regionStart = lineStart(firstLine);
    const int regionEnd = (hasNext ? lineStart(lastLine + 1) : getCharCount()) + delta;

    moveGapTo(start, 0);
    gapEnd_ += replaceLength;
    moveGapTo(start, static_cast<int>(text.size()));
    std::memcpy(buffer_.data() + gapStart_, text.data(), text.size());
    gapStart_ += static_cast<int>(text.size());

    const int count = getCharCount();
    std::vector<int> breaks;
    for (int i = regionStart; i < regionEnd; ++i) {
        const char c = at(i);
        if (c == CR && i + 1 < count && at(i + 1) == LF) ++i;
        if (c == CR || c == LF) breaks.push_back(i + 1);
    }
    // The region ends with the unchanged break before the next line, which keeps its entry.
    if (hasNext) breaks.pop_back();

    // The edited lines' entries are the last ones before the line gap: they
    // give way to the new breaks, and the lines after the gap take the shift.
    moveLineGapTo(lastLine + 1);
    shift_ += delta;
    lineGapStart_ = firstLine + 1;
    insertLineStarts(breaks);
    QL_INVARIANT(gapsHold());
}

bool DefaultContent::gapsHold() const {
    // The text's gap lies inside the buffer; the line index's gap lies inside
    // the index and after line 0, which starts at offset 0.
    return 0 <= gapStart_ && gapStart_ <= gapEnd_ && static_cast<size_t>(gapEnd_) <= buffer_.size() &&
           1 <= lineGapStart_ && lineGapStart_ <= lineGapEnd_ && static_cast<size_t>(lineGapEnd_) <= starts_.size() &&
           starts_[0] == 0;
}

}  // namespace kit::custom
