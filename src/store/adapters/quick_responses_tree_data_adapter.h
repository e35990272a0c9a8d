#pragma once

#include "domain/quick_responses/quick_response_category_data.h"
#include "store/box/type_adapter.h"

namespace talvora {

// A list of the library, type id 4: id, name, sort, permission, children.
class QuickResponsesTreeDataAdapter : public box::TypeAdapter<QuickResponseCategoryData> {
public:
    static constexpr int kTypeId = 4;
    int typeId() const override { return kTypeId; }
    QuickResponseCategoryData readRecord(box::BinaryReader& reader) const override;
    void writeRecord(box::BinaryWriter& writer, const QuickResponseCategoryData& record) const override;
};

}  // namespace talvora
