#pragma once

#include "domain/quick_responses/quick_response_detailed_data.h"
#include "store/box/type_adapter.h"

namespace talvora {

// A folder or response, type id 2: eleven fields written 1 to 9, then 11, then 10.
class QuickResponseDetailedDataAdapter : public box::TypeAdapter<QuickResponseDetailedData> {
public:
    static constexpr int kTypeId = 2;
    int typeId() const override { return kTypeId; }
    QuickResponseDetailedData readRecord(box::BinaryReader& reader) const override;
    void writeRecord(box::BinaryWriter& writer, const QuickResponseDetailedData& record) const override;
};

}  // namespace talvora
