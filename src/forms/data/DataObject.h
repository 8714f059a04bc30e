// The library's data object: an ordered list of (format name, value) pairs.
// A text stored with conversion is offered in all three text formats, and
// converted only when someone asks for another one.
#pragma once

#include "forms/data/IDataObject.h"

namespace forms::data {

class DataObject : public IDataObject {
public:
    struct Pair {
        std::string name;
        DataValue value;
    };

    DataValue getData(std::string_view format) override { return getData(format, AutoConvert::Yes); }
    DataValue getData(const TypeInfo& type) override;
    DataValue getData(std::string_view format, AutoConvert convert) override;
    bool getDataPresent(std::string_view format) override { return find(format, Placeholders::Convert) != -1; }
    bool getDataPresent(const TypeInfo& type) override;
    bool getDataPresent(std::string_view format, AutoConvert) override { return getDataPresent(format); }
    std::vector<std::string> getFormats() override;
    void setData(const DataValue& value) override;
    void setData(std::string_view format, const DataValue& value) override { setData(format, AutoConvert::Yes, value); }
    void setData(const TypeInfo& type, const DataValue& value) override;
    void setData(std::string_view format, AutoConvert convert, const DataValue& value) override;

private:
    enum class Placeholders : uint8_t { Keep, Convert };
    // The pair's index or -1; a placeholder found with Convert becomes its text now.
    int find(std::string_view name, Placeholders placeholders);
    void addPlaceholder(std::string_view name, const DataValue& source);

    std::vector<Pair> pairs_;
};

}  // namespace forms::data
