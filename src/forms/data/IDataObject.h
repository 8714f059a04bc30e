// The library's interface of one item of data offered in several formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forms/base/DObject.h"
#include "forms/data/DataValue.h"

namespace forms::data {

// Whether storing a text also offers it in the other two text formats.
enum class AutoConvert : uint8_t { No, Yes };

class IDataObject : public base::DObject {
public:
    // A format that is not there: FormsException "Data format not present".
    [[nodiscard]] virtual DataValue getData(std::string_view format) = 0;
    [[nodiscard]] virtual DataValue getData(const TypeInfo& type) = 0;
    // The flag is accepted and not used.
    [[nodiscard]] virtual DataValue getData(std::string_view format, AutoConvert convert) = 0;
    [[nodiscard]] virtual bool getDataPresent(std::string_view format) = 0;
    [[nodiscard]] virtual bool getDataPresent(const TypeInfo& type) = 0;
    [[nodiscard]] virtual bool getDataPresent(std::string_view format, AutoConvert convert) = 0;
    [[nodiscard]] virtual std::vector<std::string> getFormats() = 0;
    virtual void setData(const DataValue& value) = 0;
    virtual void setData(std::string_view format, const DataValue& value) = 0;
    virtual void setData(const TypeInfo& type, const DataValue& value) = 0;
    virtual void setData(std::string_view format, AutoConvert convert, const DataValue& value) = 0;
};

}  // namespace forms::data
