/*
 * Maps SQLite's storage-class codes to the wrapper's internal types and data kinds, copies text
 * and blobs into shared buffers that an SQLiteData keeps alive, and keeps a table from declared
 * column types to kinds. kindOfStorageClass(int) first checks the raw code through storageClassOf,
 * so any code outside the five classes throws SQLiteWrapperException before it is converted.
 * Lookups of unregistered declared types give BY_STORAGE_CLASS, leaving the kind to each value's
 * storage class.
 */
#include "vexa/database/sqlite/Base.h"

#include <cstring>

namespace vexa::database::sqlite {

SQLiteInternalType storageClassOf(int32_t storageClass) {
    switch (storageClass) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
    case SQLITE_TEXT:
    case SQLITE_BLOB:
    // The cast keeps the number, so each SQLiteInternalType value must equal its SQLite code; any
    // other number, for example 6, throws.
    case SQLITE_NULL: return static_cast<SQLiteInternalType>(storageClass);
    default: throw SQLiteWrapperException("Bad Internal Type");
    }
}

SQLiteDataType kindOfStorageClass(SQLiteInternalType storageClass) {
    switch (storageClass) {
    case SQLiteInternalType::INTEGER: return SQLiteDataType::LONG;
    case SQLiteInternalType::FLOAT: return SQLiteDataType::DOUBLE;
    case SQLiteInternalType::TEXT: return SQLiteDataType::TEXT;
    case SQLiteInternalType::BLOB: return SQLiteDataType::BLOB;
    case SQLiteInternalType::SQL_NULL: return SQLiteDataType::SQL_NULL;
    }
    // Reached only by a value outside the enumerators, since the switch above returns for each of
    // the five.
    throw SQLiteWrapperException("Bad Internal Type");
}

SQLiteDataType kindOfStorageClass(int32_t storageClass) { return kindOfStorageClass(storageClassOf(storageClass)); }

const void* presentBytes(const void* data) noexcept {
    static constexpr char none[1] = {};
    // A null pointer, as for zero-length data, becomes a one-byte static, so the result is never
    // null.
    return data ? data : none;
}

std::string_view fromCString(const char* text) noexcept { return text ? std::string_view(text) : std::string_view(); }

std::u16string_view fromCString16(const char16_t* text) noexcept {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// One allocation per copy: the bytes and the count that shares them.
template <typename Unit>
static std::shared_ptr<Unit[]> copyUnits(const Unit* units, size_t n) {
    // An empty input still gets a one-unit buffer, so the pointer is never null; for empty text n
    // is 0, nothing is copied and the value's size stays 0.
    auto copy = std::make_shared_for_overwrite<Unit[]>(n == 0 ? 1 : n);
    if (n != 0) std::memcpy(copy.get(), units, n * sizeof(Unit));
    return copy;
}

SQLiteData SQLiteData::copyText(std::string_view v) {
    auto bytes = copyUnits(v.data(), v.size());
    SQLiteData d = array(SQLiteDataType::TEXT, bytes.get(), v.size());
    // The buffer is moved in after array() so the value keeps its bytes alive; moving leaves the
    // pointer array() was given unchanged.
    d.storage_ = std::move(bytes);
    return d;
}

SQLiteData SQLiteData::copyText16(std::u16string_view v) {
    auto units = copyUnits(v.data(), v.size());
    SQLiteData d = array(SQLiteDataType::TEXT16, units.get(), v.size());
    d.storage_ = std::move(units);
    return d;
}

SQLiteData SQLiteData::copyBlob(std::span<const uint8_t> v) {
    auto bytes = copyUnits(v.data(), v.size());
    SQLiteData d = array(SQLiteDataType::BLOB, bytes.get(), v.size());
    d.storage_ = std::move(bytes);
    return d;
}

void RegDeclTypeMapper::registerType(std::string_view declType, SQLiteDataType kind) {
    // Registering a declared type again replaces its kind.
    kinds_.insert_or_assign(std::string(declType), kind);
}

void RegDeclTypeMapper::unregister(std::string_view declType) {
    // Unregistering a type that was never registered does nothing.
    if (auto it = kinds_.find(declType); it != kinds_.end()) kinds_.erase(it);
}

SQLiteDataType RegDeclTypeMapper::lookup(std::string_view declType) {
    auto it = kinds_.find(declType);
    return it == kinds_.end() ? SQLiteDataType::BY_STORAGE_CLASS : it->second;
}

}  // namespace vexa::database::sqlite
