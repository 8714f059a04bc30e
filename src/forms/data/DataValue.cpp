/*
 * Describes each value kind by name and gives checked access to a value's stored form. The
 * accessors are all one template that looks at what the variant holds, not at the kind.
 */
#include "forms/data/DataValue.h"

#include "forms/base/FormsException.h"

namespace forms::data {

// Other has no fixed name, so it throws here and is built with TypeInfo::other instead.
TypeInfo TypeInfo::of(DataKind kind) {
    switch (kind) {
    case DataKind::None: return {kind, ""};
    case DataKind::AnsiText: return {kind, "ubyte[]"};
    case DataKind::Utf8Text: return {kind, "char[]"};
    case DataKind::Utf16Text: return {kind, "wchar[]"};
    case DataKind::Utf32Text: return {kind, "dchar[]"};
    case DataKind::FileList: return {kind, "string[]"};
    case DataKind::Bytes: return {kind, "void[]"};
    case DataKind::SignedBytes: return {kind, "byte[]"};
    case DataKind::Convert: return {kind, "DataConvert"};
    case DataKind::Object: return {kind, "Object"};
    case DataKind::Other: break;
    }
    throw base::FormsException("Invalid data type");
}

template <typename T>
const T& DataValue::get() const {
    // get_if checks the variant's active alternative, so byteArray serves AnsiText, Bytes,
    // SignedBytes and Other values alike.
    if (const T* v = std::get_if<T>(&value_)) return *v;
    throw base::FormsException("Invalid data type");
}

const DataValue::Bytes& DataValue::byteArray() const { return get<Bytes>(); }
const std::string& DataValue::utf8() const { return get<std::string>(); }
const std::u16string& DataValue::utf16() const { return get<std::u16string>(); }
const std::u32string& DataValue::utf32() const { return get<std::u32string>(); }
const DataValue::FileList& DataValue::files() const { return get<FileList>(); }
const kit::Ref<kit::Object>& DataValue::objectValue() const { return get<kit::Ref<kit::Object>>(); }
// A placeholder holds its source through a shared pointer, so copies of the placeholder share one
// source.
const DataValue& DataValue::convertSource() const { return *get<std::shared_ptr<const DataValue>>(); }

}  // namespace forms::data
