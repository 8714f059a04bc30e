/*
 * Keeps one process-wide table from format number to Format, filled at first with the standard
 * formats and grown when other formats are asked for. A lookup by number falls back to the
 * system's name for a registered format. A lookup by name scans the table, then registers the name
 * and looks up the number it gets. Each public getFormat holds the lock for its whole lookup;
 * getFormatFor maps a type to one of them.
 */
#include "forms/data/DataFormats.h"

#include <windows.h>

#include <map>
#include <mutex>

#include "forms/base/FormsException.h"
#include "forms/internal/win.h"

namespace forms::data {

namespace {

// COM may ask from any thread the data object is used on: the table is locked.
std::mutex tableLock;

std::map<int32_t, DataFormats::Format>& table() {
    // A function-local static is initialized once, even when several threads reach it first.
    static std::map<int32_t, DataFormats::Format> formats = [] {
        std::map<int32_t, DataFormats::Format> t;
        const std::pair<int32_t, const char*> standard[] = {
            {CF_TEXT, "Text"},
            {CF_BITMAP, "Bitmap"},
            {CF_METAFILEPICT, "MetaFilePict"},
            {CF_SYLK, "SymbolicLink"},
            {CF_DIF, "DataInterchangeFormat"},
            {CF_TIFF, "TaggedImageFileFormat"},
            {CF_OEMTEXT, "OEMText"},
            {CF_DIB, "DeviceIndependentBitmap"},
            {CF_PALETTE, "Palette"},
            {CF_PENDATA, "PenData"},
            {CF_RIFF, "RiffAudio"},
            {CF_WAVE, "WaveAudio"},
            {CF_UNICODETEXT, "UnicodeText"},
            {CF_ENHMETAFILE, "EnhancedMetafile"},
            {CF_HDROP, "FileDrop"},
            {CF_LOCALE, "Locale"},
        };
        for (const auto& [id, name] : standard) t.emplace(id, DataFormats::Format{id, name});
        return t;
    }();
    return formats;
}

DataFormats::Format formatById(int32_t id) {
    auto& t = table();
    if (auto it = t.find(id); it != t.end()) return it->second;
    std::string name = internal::utf::getClipboardFormatName(static_cast<UINT>(id));
    // An empty name means the system knows no such number; nothing is stored and the call throws.
    if (name.empty()) throw base::FormsException("Unable to get format");
    // The name is stored, so the next lookup of this number does not ask the system again.
    return t.emplace(id, DataFormats::Format{id, std::move(name)}).first->second;
}

}  // namespace

DataFormats::Format DataFormats::getFormat(int32_t id) {
    const std::lock_guard<std::mutex> guard(tableLock);
    return formatById(id);
}

DataFormats::Format DataFormats::getFormat(std::string_view name) {
    const std::lock_guard<std::mutex> guard(tableLock);
    // The scan is linear and compares names exactly, case included.
    for (const auto& [id, format] : table())
        if (format.name == name) return format;
    const UINT id = internal::utf::registerClipboardFormat(std::string(name));
    if (id == 0) throw base::FormsException("Unable to get format");
    // formatById is called directly because the lock is already held; std::mutex is not recursive,
    // so calling getFormat here would deadlock.
    return formatById(static_cast<int32_t>(id));
}

DataFormats::Format DataFormats::getFormatFor(const TypeInfo& type) {
    switch (type.kind) {
    case DataKind::AnsiText: return getFormat(CF_TEXT);
    case DataKind::Utf8Text: return getFormat(UTF8);
    case DataKind::Utf16Text: return getFormat(CF_UNICODETEXT);
    case DataKind::Object: throw base::FormsException("Unknown data format");
    default: break;
    }
    // Other kinds travel under their type name, which is registered as a format; example:
    // TypeInfo::other("int[]") uses the format "int[]".
    if (type.name.empty()) throw base::FormsException("Unknown data format");
    return getFormat(type.name);
}

}  // namespace forms::data
