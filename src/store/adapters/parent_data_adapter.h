#pragma once

#include "domain/quick_responses/parent.h"
#include "store/box/type_adapter.h"

namespace talvora {

// The folder reference of an item, type id 3: id and name, both required.
class ParentDataAdapter : public box::TypeAdapter<Parent> {
public:
    static constexpr int kTypeId = 3;
    int typeId() const override { return kTypeId; }
    Parent readRecord(box::BinaryReader& reader) const override;
    void writeRecord(box::BinaryWriter& writer, const Parent& record) const override;
};

}  // namespace talvora
