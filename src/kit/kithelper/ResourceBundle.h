// A map from keys to texts, read from a property text.
//
// Property text format (UTF-8, one entry per line):
//   - lines end at LF, at CR, or at the end of the text; empty lines and
//     lines whose first non-blank byte is "#" are skipped;
//   - the first unescaped "=" separates key and value; blanks around both
//     are dropped;
//   - escapes: \t tab, \n line feed, \\ backslash, \" quote; any other
//     escaped byte stands for itself (so \= and \# are plain bytes);
//   - a backslash at the end of a line continues the entry on the next
//     non-empty, non-comment line, whose leading blanks are dropped;
//   - placeholders such as {0} are left for the callers.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::kithelper {

class ResourceBundle : public Object {
public:
    // Parses the text. A non-empty, non-comment line without an unescaped
    // "=" raises IllegalArgumentException "Argument not valid".
    explicit ResourceBundle(std::string_view text);

    // A bundle from a property text stored in the program; the name only
    // identifies the text.
    static Ref<ResourceBundle> createFromText(std::string_view text, std::string_view name);
    // Reads the whole named file and parses it. An IOException while reading
    // gets " file:" and the name appended to its message.
    static Ref<ResourceBundle> getBundle(const std::string& fileName);

    virtual bool hasKey(std::string_view key) const;
    // The key's value; a missing key raises MissingResourceException
    // "key not found" carrying the key.
    virtual std::string getString(std::string_view key) const;
    virtual std::vector<std::string> getKeys() const;

private:
    std::unordered_map<std::string, std::string> map_;
};

}  // namespace kit::kithelper
