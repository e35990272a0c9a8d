#pragma once

#include "domain/auth/auth_request.h"
#include "store/box/type_adapter.h"

namespace talvora {

// The sign-in request, type id 107: e-mail, password, application id, all texts.
class AuthFieldsDataAdapter : public box::TypeAdapter<AuthRequest> {
public:
    static constexpr int kTypeId = 107;
    int typeId() const override { return kTypeId; }
    AuthRequest readRecord(box::BinaryReader& reader) const override;
    void writeRecord(box::BinaryWriter& writer, const AuthRequest& record) const override;
};

}  // namespace talvora
