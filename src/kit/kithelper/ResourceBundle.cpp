/*
 * Parses key=value text into a map of strings and answers lookups on it. The constructor walks
 * trimmed lines and skips blank lines and '#' comments. The first unescaped '=' splits key from
 * value, and a backslash escapes the next character, with t and n turning into tab and newline. A
 * trailing backslash joins the next non-blank line to the entry. Keys and values are trimmed, and
 * a repeated key replaces the earlier value. getBundle reads a whole file and parses it the same
 * way.
 */
#include "kit/kithelper/ResourceBundle.h"

#include "kit/kithelper/FileInputStream.h"
#include "kit/kithelper/utils.h"

namespace kit::kithelper {

namespace {

// Splits at LF or CR; a CR LF pair yields an empty line between, which the
// parser skips like any empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            // A last line without a terminator is added after the loop; a terminator at the very
            // end adds no empty trailing line.
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string_view trimView(std::string_view s) {
    // Blank here means space and the control characters from tab through carriage return.
    auto blank = [](char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

ResourceBundle::ResourceBundle(std::string_view text) {
    bool continuing = false;
    bool inKey = true;
    std::string key, value;
    for (std::string_view raw : splitLines(text)) {
        std::string_view line = trimView(raw);
        if (line.empty() || line.front() == '#') continue;  // a pending continuation stays pending
        // A new entry starts only when the previous line did not continue; a continued line keeps
        // inKey, so an '=' on it may still split key from value.
        if (!continuing) {
            inKey = true;
            key.clear();
            value.clear();
        }
        continuing = false;
        bool escaped = false;
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            std::string& part = inKey ? key : value;
            if (escaped) {
                escaped = false;
                part += c == 't' ? '\t' : c == 'n' ? '\n' : c;
            } else if (c == '\\' && i + 1 == line.size()) {
                continuing = true;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '=' && inKey) {
                inKey = false;
            } else {
                part += c;
            }
        }
        if (continuing) continue;
        // A finished entry with no '=' is rejected; e.g. a line holding only "name" throws.
        if (inKey) {
            // The toolkit's invalid-argument failure (code 5), raised here
            // because the helpers sit below the toolkit.
            IllegalArgumentException e("Argument not valid");
            e.code = static_cast<ErrorCode>(5);
            throw e;
        }
        // Trimming happens after unescaping, so escaped tabs or newlines at the ends are stripped
        // too; a value written only as backslash-t ends up empty.
        map_.insert_or_assign(std::string(trimView(key)), std::string(trimView(value)));
    }
    // A continuation still pending at the end leaves its entry unfinished: dropped.
}

Ref<ResourceBundle> ResourceBundle::createFromText(std::string_view text, std::string_view) {
    return make<ResourceBundle>(text);
}

Ref<ResourceBundle> ResourceBundle::getBundle(const std::string& fileName) {
    std::string text;
    try {
        FileInputStream in(fileName);
        // Each byte read becomes one char, with no decoding.
        for (int c; (c = in.read()) != -1;) text += static_cast<char>(c);
        in.close();
    } catch (IOException& e) {
        // Appends the file name to the message and rethrows the same exception object.
        e.msg += " file:" + fileName;
        throw;
    }
    return make<ResourceBundle>(text);
}

bool ResourceBundle::hasKey(std::string_view key) const { return map_.count(std::string(key)) != 0; }

std::string ResourceBundle::getString(std::string_view key) const {
    auto it = map_.find(std::string(key));
    if (it == map_.end())
        throw MissingResourceException("key not found", "kit.kithelper.ResourceBundle.ResourceBundle",
                                       std::string(key));
    return it->second;
}

std::vector<std::string> ResourceBundle::getKeys() const {
    std::vector<std::string> keys;
    keys.reserve(map_.size());
    for (const auto& [k, v] : map_) keys.push_back(k);
    return keys;
}

}  // namespace kit::kithelper
