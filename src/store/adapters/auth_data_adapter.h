#pragma once

#include "store/adapters/stored_auth_data.h"
#include "store/box/type_adapter.h"

namespace talvora {

// The token record, type id 1: six fields; 2 and 4 are byte lists of enciphered tokens (a text
// there is read as the token itself), 3 and 5 date-times or null. Written by hand rather than
// from a field table: a token that is bytes or text and local date-times belong to this record
// alone, which is a store-side struct with no JSON form.
class AuthDataAdapter : public box::TypeAdapter<StoredAuthData> {
public:
    static constexpr int kTypeId = 1;
    int typeId() const override { return kTypeId; }
    StoredAuthData readRecord(box::BinaryReader& reader) const override;
    void writeRecord(box::BinaryWriter& writer, const StoredAuthData& record) const override;
};

}  // namespace talvora
