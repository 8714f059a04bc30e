// A transfer converts between one kind of program object and one or more
// clipboard formats. The clipboard and the drag-and-drop objects never look
// at data themselves: they ask their transfers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/dnd/TransferData.h"
#include "kit/kithelper/Object.h"

namespace kit::dnd {

class Transfer : public Object {
public:
    // One record per format of formatIds, preferred first.
    virtual std::vector<Ref<TransferData>> supportedTypes() const = 0;
    virtual bool supportsType(const TransferData* td) const = 0;
    virtual std::vector<int> formatIds() const = 0;
    virtual std::vector<std::string> formatNames() const = 0;
    // Fills td.medium and td.result; DND error 2003 for an object or format
    // this transfer does not take.
    virtual void toMedium(const Object* object, TransferData& td) const = 0;
    // The object for the data td.dataObject holds in td's format, or null;
    // td.result keeps the outcome of the fetch.
    virtual Ref<Object> fromMedium(TransferData& td) const = 0;
    // Whether toMedium would take the object.
    virtual bool isValidObject(const Object* object) const;

    // The id of a registered clipboard format; 0 when the system refuses.
    [[nodiscard]] static int registerFormat(std::string_view name);
};

}  // namespace kit::dnd
