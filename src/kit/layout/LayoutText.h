// The text forms of layouts and their data: "Name {field=value field=value}".
#pragma once

#include <string>
#include <string_view>

namespace kit::layout {

class LayoutText {
public:
    explicit LayoutText(std::string_view name) : text_(name) { text_ += " {"; }
    LayoutText& field(std::string_view name, std::string_view value) {
        text_.append(name).append("=").append(value).append(" ");
        return *this;
    }
    LayoutText& field(std::string_view name, int value) { return field(name, std::to_string(value)); }
    // Fields are written only when they differ from their neutral value.
    LayoutText& fieldUnless(std::string_view name, int value, int neutral) {
        return value == neutral ? *this : field(name, value);
    }
    LayoutText& flag(std::string_view name, bool value) { return value ? field(name, "true") : *this; }
    std::string str() const {
        std::string out = text_;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + "}";
    }

private:
    std::string text_;
};

}  // namespace kit::layout
