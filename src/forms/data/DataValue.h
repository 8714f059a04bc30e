// A value that travels through the clipboard or a drag, with the description
// of its type. Texts are arrays of code units: ANSI bytes, UTF-8, UTF-16 or
// UTF-32; a file list is an array of UTF-8 names; any other value is kept as
// the bytes of its own memory under the name of its type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/kithelper/Object.h"

namespace forms::data {

enum class DataKind : uint8_t {
    None,
    AnsiText,  // ubyte[]
    Utf8Text,  // char[]
    Utf16Text,  // wchar[]
    Utf32Text,  // dchar[]
    FileList,  // string[]
    Bytes,  // void[]
    SignedBytes,  // byte[]
    Convert,  // a text to be converted from another text format when asked for
    Object,  // an object of a class: it has no clipboard form
    Other,  // any other value type, by its name
};

// The description of a value's type: its kind and its name as the language writes it.
struct TypeInfo {
    DataKind kind = DataKind::None;
    std::string name;

    static TypeInfo of(DataKind kind);
    // A value type of another name ("int[]"), kept as its bytes.
    static TypeInfo other(std::string_view name) { return {DataKind::Other, std::string(name)}; }
    [[nodiscard]] bool isClass() const { return kind == DataKind::Object; }
    friend bool operator==(const TypeInfo&, const TypeInfo&) = default;
};

class DataValue {
public:
    using Bytes = std::vector<uint8_t>;
    using FileList = std::vector<std::string>;

    // No value.
    DataValue() = default;
    static DataValue ansiText(Bytes text) { return {TypeInfo::of(DataKind::AnsiText), std::move(text)}; }
    static DataValue utf8Text(std::string text) { return {TypeInfo::of(DataKind::Utf8Text), std::move(text)}; }
    static DataValue utf16Text(std::u16string text) { return {TypeInfo::of(DataKind::Utf16Text), std::move(text)}; }
    static DataValue utf32Text(std::u32string text) { return {TypeInfo::of(DataKind::Utf32Text), std::move(text)}; }
    static DataValue fileList(FileList names) { return {TypeInfo::of(DataKind::FileList), std::move(names)}; }
    static DataValue bytes(Bytes data) { return {TypeInfo::of(DataKind::Bytes), std::move(data)}; }
    static DataValue signedBytes(Bytes data) { return {TypeInfo::of(DataKind::SignedBytes), std::move(data)}; }
    static DataValue object(kit::Ref<kit::Object> o) { return {TypeInfo::of(DataKind::Object), std::move(o)}; }
    // A value of another type: the bytes of its memory.
    static DataValue other(std::string_view typeName, Bytes memory) {
        return {TypeInfo::other(typeName), std::move(memory)};
    }
    // A placeholder for a text format that is made from `source` when first asked for.
    static DataValue convert(DataValue source) {
        return {TypeInfo::of(DataKind::Convert), std::make_shared<const DataValue>(std::move(source))};
    }

    [[nodiscard]] const TypeInfo& type() const { return type_; }
    [[nodiscard]] DataKind kind() const { return type_.kind; }
    [[nodiscard]] bool isNone() const { return type_.kind == DataKind::None; }

    // The stored form; a FormsException "Invalid data type" when the value holds another.
    [[nodiscard]] const Bytes& byteArray() const;  // ANSI text, bytes and other values
    [[nodiscard]] const std::string& utf8() const;
    [[nodiscard]] const std::u16string& utf16() const;
    [[nodiscard]] const std::u32string& utf32() const;
    [[nodiscard]] const FileList& files() const;
    [[nodiscard]] const kit::Ref<kit::Object>& objectValue() const;
    [[nodiscard]] const DataValue& convertSource() const;

private:
    using Storage = std::variant<std::monostate, Bytes, std::string, std::u16string, std::u32string, FileList,
                                 kit::Ref<kit::Object>, std::shared_ptr<const DataValue>>;
    DataValue(TypeInfo type, Storage value) : type_(std::move(type)), value_(std::move(value)) {}
    template <typename T>
    const T& get() const;

    TypeInfo type_;
    Storage value_;
};

}  // namespace forms::data
