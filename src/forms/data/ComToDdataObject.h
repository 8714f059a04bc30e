// A COM data object that another program offers (a drop), seen as a library
// data object. The data belongs to the other program: storing changes nothing.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "forms/data/IDataObject.h"
#include "kit/internal/win32/Com.h"

namespace forms::data {

class ComToDdataObject : public IDataObject {
public:
    // The most formats read from the other program's list: a format number
    // is 16 bits, so a longer list only repeats itself (or never ends).
    static constexpr size_t MaxFormats = 0x10000;

    explicit ComToDdataObject(::IDataObject* object)
        : object_(kit::internal::win32::ComRef<::IDataObject>::retain(object)) {}

    [[nodiscard]] ::IDataObject* comObject() const { return object_.get(); }

    // The data in global memory, read no further than the block's size.
    [[nodiscard]] DataValue getDataById(int32_t id);

    DataValue getData(std::string_view format) override;
    DataValue getData(const TypeInfo& type) override;
    DataValue getData(std::string_view format, AutoConvert) override { return getData(format); }
    bool getDataPresent(std::string_view format) override;
    bool getDataPresent(const TypeInfo& type) override;
    bool getDataPresent(std::string_view format, AutoConvert) override { return getDataPresent(format); }
    std::vector<std::string> getFormats() override;
    void setData(const DataValue& value) override;
    void setData(std::string_view format, const DataValue& value) override;
    void setData(const TypeInfo& type, const DataValue& value) override;
    void setData(std::string_view format, AutoConvert, const DataValue& value) override;

private:
    bool present(int32_t id);
    kit::internal::win32::ComRef<::IDataObject> object_;
};

// The FORMATETC the library builds and accepts: content, in global memory.
FORMATETC globalFormat(int32_t id);

}  // namespace forms::data
