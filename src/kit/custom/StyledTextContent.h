// What the styled text widget reads and changes its text through. Offsets,
// lengths and counts are UTF-8 units; CR, LF and CR LF each end a line.
#pragma once

#include <string>

#include "kit/kithelper/Object.h"

namespace kit::custom {

class TextChangeListener;

class StyledTextContent : public virtual Object {
public:
    // Error 4 for null; a listener added twice is called twice.
    virtual void addTextChangeListener(TextChangeListener* listener) = 0;
    virtual int getCharCount() const = 0;
    // The line without its break; error 5 outside 0 .. getLineCount() - 1.
    virtual std::string getLine(int lineIndex) const = 0;
    // Error 5 outside 0 .. getCharCount(); the end belongs to the last line.
    virtual int getLineAtOffset(int offset) const = 0;
    virtual int getLineCount() const = 0;
    // The break new lines get, whatever the text itself uses.
    virtual std::string getLineDelimiter() const = 0;
    // Error 5 outside 0 .. getLineCount() - 1.
    virtual int getOffsetAtLine(int lineIndex) const = 0;
    // Error 6 for a range outside the text.
    virtual std::string getTextRange(int start, int length) const = 0;
    // Error 4 for null; removes the first registration of this listener.
    virtual void removeTextChangeListener(TextChangeListener* listener) = 0;
    // Announces TextChanging, replaces, announces TextChanged. Error 5 (and
    // no notice) for a range outside the text or one that splits a CR LF.
    virtual void replaceTextRange(int start, int replaceLength, const std::string& text) = 0;
    // Replaces everything and announces TextSet.
    virtual void setText(const std::string& text) = 0;
    // The offset moved to a character boundary.
    virtual int adjustOffset(int offset) const = 0;
};

}  // namespace kit::custom
