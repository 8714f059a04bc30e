// The styled text widget's own text store: the text with a movable gap where
// edits happen, and an index of line starts.
//
// The line index always reads the text as a whole would: a CR and an LF that
// become neighbours through two separate edits are one break, as if typed
// together. The index has a gap of its own at the last edited line, and the
// starts past it carry one pending shift, applied when an edit moves
// elsewhere: an edit touches the text and the index only where it happens
// (and what lies between it and the previous edit), so typing at one place
// costs the same in a large text as in a small one.
//
// Every listener hears both notices of every change: one that fails does not
// stop the notice or the change, and the first failure is raised once the
// change is done.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "kit/custom/StyledTextContent.h"

namespace kit::custom {

class DefaultContent : public StyledTextContent {
public:
    DefaultContent();

    void addTextChangeListener(TextChangeListener* listener) override;
    void removeTextChangeListener(TextChangeListener* listener) override;
    int getCharCount() const override;
    std::string getLine(int lineIndex) const override;
    int getLineAtOffset(int offset) const override;
    int getLineCount() const override;
    std::string getLineDelimiter() const override;
    int getOffsetAtLine(int lineIndex) const override;
    std::string getTextRange(int start, int length) const override;
    void replaceTextRange(int start, int replaceLength, const std::string& text) override;
    void setText(const std::string& text) override;
    int adjustOffset(int offset) const override;

    // Line breaks in `text` (CR LF, lone CR, lone LF each count one).
    static int countLines(const std::string& text);

    // Least room added when the text's gap is full (besides a sixteenth of the text).
    static constexpr int kHighWatermark = 300;
    // Least room added when the line index's gap is full (besides a sixteenth of the lines).
    static constexpr int kLineRoom = 32;

private:
    struct Registration {
        TextChangeListener* listener;
        Ref<Object> keep;  // a listener that is an Object lives while registered
    };
    struct Counts {
        int replaceLines;
        int newLines;
    };

    char at(int offset) const;  // logical offset, 0 <= offset < getCharCount()
    bool isValidReplace(int start, int replaceLength) const;
    Counts announcedCounts(int start, int replaceLength, const std::string& text) const;
    int lineStart(int lineIndex) const;
    void moveLineGapTo(int lineIndex);
    void insertLineStarts(const std::vector<int>& starts);
    void moveGapTo(int position, int room);
    void store(int start, int replaceLength, const std::string& text);
    void reindex();
    // The rules of the two gaps below, for the invariant checks.
    bool gapsHold() const;
    // The first listener failure, or null; every listener was told.
    std::exception_ptr sendChanging(int start, int replaceLength, const std::string& text, Counts counts);
    // Tells every registered listener, keeping the first failure in `failure`.
    template <typename F>
    void notify(std::exception_ptr& failure, F&& call);

    std::vector<Registration> listeners_;
    std::string buffer_;  // the text with the gap [gapStart_, gapEnd_) inside
    int gapStart_ = 0;
    int gapEnd_ = 0;
    // Line i's start is starts_[i] below lineGapStart_, and
    // starts_[i + gap] + shift_ from there on, where the gap
    // [lineGapStart_, lineGapEnd_) holds no line.
    std::vector<int> starts_;
    int lineGapStart_ = 1;
    int lineGapEnd_ = 1;
    int shift_ = 0;
};

}  // namespace kit::custom
