/*
 * Turns link markup into display text, per-link ranges, ids and mnemonic offsets in one
 * left-to-right pass of a character state machine. Each character is lowercased only for matching,
 * so tags and href match in any case while text and ids keep the case they were written in. Each
 * closed link first flushes the plain text before its tag and then its own text through
 * parseMnemonics, which appends to the same output, so every offset it answers is into the whole
 * display text. Text after the last link is flushed once the pass ends, which keeps mnemonics one
 * entry longer than ranges and ids.
 */
#include "kit/widgets/LinkMarkup.h"

#include <algorithm>
#include <optional>

namespace kit::widgets {

namespace {
// States of the tag reader.
enum class State {
    Text,  // plain text
    TagOpen,  // after '<', waiting for the 'a'
    InTag,  // inside <a ...>, between attributes
    LinkText,  // the link's text
    CloseLess,  // '<' inside the link's text
    CloseSlash,  // "</"
    CloseA,  // "</a"
    HrefH,  // the 'h' of href
    HrefR,
    HrefE,
    HrefF,  // "href", waiting for '='
    HrefQuote,  // "href=", waiting for the quote
    HrefValue,  // inside the quoted value
    OtherName,  // another attribute's name
    OtherEquals,  // its '=', waiting for the quote
    OtherValue,  // inside its quoted value
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// end is clamped to the markup size. A single '&' is dropped and marks the offset the next
// character will take in out. When there are several, the last one wins, and one at the very end
// of the range marks out's end. Example: "a&&b&c" appends "a&bc" and answers 3.
int LinkMarkup::parseMnemonics(std::string_view markup, size_t start, size_t end, std::string& out) {
    int mnemonic = -1;
    end = std::min(end, markup.size());
    for (size_t i = start; i < end; ++i) {
        if (markup[i] != '&') {
            out += markup[i];
        } else if (i + 1 < end && markup[i + 1] == '&') {
            out += '&';
            ++i;
        } else {
            mnemonic = static_cast<int>(out.size());
        }
    }
    return mnemonic;
}

LinkMarkup LinkMarkup::parse(std::string_view markup) {
    LinkMarkup result;
    const size_t length = markup.size();
    State state = State::Text;
    // start is where unflushed plain text begins, tagStart the '<' of the latest tag, linkStart
    // the byte after its '>', endTagStart the '<' of a closing tag, and refStart the first byte of
    // an href value.
    size_t start = 0, tagStart = 0, linkStart = 0, endTagStart = 0, refStart = 0;
    std::optional<std::string> pendingId;
    for (size_t index = 0; index < length; ++index) {
        const char c = lower(markup[index]);
        switch (state) {
        case State::Text:
            if (c == '<') {
                tagStart = index;
                state = State::TagOpen;
                // An href of a tag abandoned earlier names no later link.
                pendingId.reset();
            }
            break;
        case State::TagOpen:
            if (c == 'a') state = State::InTag;
            break;
        case State::InTag:
            if (c == 'h') {
                state = State::HrefH;
            } else if (c == '>') {
                linkStart = index + 1;
                state = State::LinkText;
            } else if (c != ' ') {
                state = State::OtherName;
            }
            break;
        case State::LinkText:
            if (c == '<') {
                endTagStart = index;
                state = State::CloseLess;
            }
            break;
        // A closing tag that breaks off, such as "</b", leaves its characters in the link's text.
        case State::CloseLess: state = c == '/' ? State::CloseSlash : State::LinkText; break;
        case State::CloseSlash: state = c == 'a' ? State::CloseA : State::LinkText; break;
        case State::CloseA:
            if (c != '>') {
                state = State::LinkText;
                break;
            }
            // The plain text before the tag is flushed first, so the link's offset lands after it.
            result.mnemonics.push_back(parseMnemonics(markup, start, tagStart, result.text));
            {
                const int offset = static_cast<int>(result.text.size());
                parseMnemonics(markup, linkStart, endTagStart, result.text);
                // y is the last byte, so an empty link gets y = x - 1. Example: "x<a>ab</a>" gives
                // text "xab" and range (1, 2).
                result.ranges.emplace_back(offset, static_cast<int>(result.text.size()) - 1);
            }
            // An empty or missing href falls back to the raw link text, taken from the markup as
            // written, with any '&' still in it.
            if (pendingId && !pendingId->empty())
                result.ids.push_back(*pendingId);
            else
                result.ids.emplace_back(markup.substr(linkStart, endTagStart - linkStart));
            pendingId.reset();
            // Everything up to and including the '>' of "</a>" is now consumed.
            start = tagStart = linkStart = endTagStart = refStart = index + 1;
            state = State::Text;
            break;
        // A broken href returns to Text. Because start is not moved, the abandoned tag is later
        // flushed as plain text.
        case State::HrefH: state = c == 'r' ? State::HrefR : State::Text; break;
        case State::HrefR: state = c == 'e' ? State::HrefE : State::Text; break;
        case State::HrefE: state = c == 'f' ? State::HrefF : State::Text; break;
        case State::HrefF: state = c == '=' ? State::HrefQuote : State::Text; break;
        case State::HrefQuote:
            if (c == '"') {
                refStart = index + 1;
                state = State::HrefValue;
            } else {
                state = State::Text;
            }
            break;
        case State::HrefValue:
            if (c == '"') {
                // The value keeps its original case, and it becomes an id only if the tag is
                // closed.
                pendingId = std::string(markup.substr(refStart, index - refStart));
                state = State::InTag;
            }
            break;
        case State::OtherName:
            if (c == ' ')
                state = State::Text;
            else if (c == '=')
                state = State::OtherEquals;
            break;
        case State::OtherEquals: state = c == '"' ? State::OtherValue : State::Text; break;
        case State::OtherValue:
            if (c == '"') state = State::InTag;
            break;
        }
    }
    // If a link is still open at the end, linkStart lies past tagStart, so the second flush starts
    // after the '>': the tag is dropped and its text kept. Otherwise the flush starts at tagStart,
    // and an unfinished or abandoned tag stays as text.
    if (start < length) {
        const int before = parseMnemonics(markup, start, tagStart, result.text);
        const int after = parseMnemonics(markup, std::max(tagStart, linkStart), length, result.text);
        // A mnemonic in the trailing part wins over one before an unclosed tag. Empty trailing
        // text, as after a final "</a>" or for empty markup, records -1.
        result.mnemonics.push_back(after != -1 ? after : before);
    } else {
        result.mnemonics.push_back(-1);
    }
    return result;
}

}  // namespace kit::widgets
