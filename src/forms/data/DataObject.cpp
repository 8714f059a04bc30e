/*
 * Stores values in an ordered list of pairs, with find as the only lookup: reads resolve
 * placeholders, writes leave them as they are. Storing a text with AutoConvert adds placeholders
 * for the other two text formats where no pair exists yet. A read then replaces the placeholder
 * with its converted text in place, so each conversion runs once. Example: storing UTF-8 "hi"
 * gives UTF-8, UnicodeText and Text pairs, and the first read of "Text" converts.
 */
#include "forms/data/DataObject.h"

#include "forms/base/FormsException.h"
#include "forms/data/DataConvert.h"
#include "forms/data/DataFormats.h"

namespace forms::data {

int DataObject::find(std::string_view name, Placeholders placeholders) {
    for (size_t i = 0; i < pairs_.size(); ++i) {
        if (pairs_[i].name != name) continue;
        DataValue& v = pairs_[i].value;
        // The converted text replaces the stored placeholder; when convertText finds no
        // conversion, the pair then holds no value but is still found.
        if (placeholders == Placeholders::Convert && v.kind() == DataKind::Convert)
            v = DataConvert::convertText(name, v.convertSource());
        return static_cast<int>(i);
    }
    return -1;
}

DataValue DataObject::getData(std::string_view format, AutoConvert) {
    const int i = find(format, Placeholders::Convert);
    if (i == -1) throw base::FormsException("Data format not present");
    return pairs_[static_cast<size_t>(i)].value;
}

DataValue DataObject::getData(const TypeInfo& type) { return getData(DataFormats::getFormatFor(type).name); }

bool DataObject::getDataPresent(const TypeInfo& type) { return getDataPresent(DataFormats::getFormatFor(type).name); }

std::vector<std::string> DataObject::getFormats() {
    std::vector<std::string> names;
    names.reserve(pairs_.size());
    for (const Pair& p : pairs_) names.push_back(p.name);
    return names;
}

void DataObject::setData(const DataValue& value) { setData(DataFormats::getFormatFor(value.type()).name, value); }

void DataObject::setData(const TypeInfo& type, const DataValue& value) {
    setData(DataFormats::getFormatFor(type).name, value);
}

void DataObject::addPlaceholder(std::string_view name, const DataValue& source) {
    // An existing pair, real or placeholder, is left alone, so a text stored explicitly is never
    // hidden by a placeholder.
    if (find(name, Placeholders::Keep) == -1) pairs_.push_back({std::string(name), DataValue::convert(source)});
}

void DataObject::setData(std::string_view format, AutoConvert convert, const DataValue& value) {
    // Keep overwrites a placeholder without converting it first, since its content is about to be
    // replaced.
    if (const int i = find(format, Placeholders::Keep); i != -1)
        pairs_[static_cast<size_t>(i)].value = value;
    else
        pairs_.push_back({std::string(format), value});
    // Without conversion only the named format is stored.
    if (convert == AutoConvert::No) return;
    if (format == DataFormats::UTF8) {
        addPlaceholder(DataFormats::UNICODE_TEXT, value);
        addPlaceholder(DataFormats::TEXT, value);
    } else if (format == DataFormats::UNICODE_TEXT) {
        addPlaceholder(DataFormats::UTF8, value);
        addPlaceholder(DataFormats::TEXT, value);
    } else if (format == DataFormats::TEXT) {
        addPlaceholder(DataFormats::UTF8, value);
        addPlaceholder(DataFormats::UNICODE_TEXT, value);
    }
}

}  // namespace forms::data
