/*
 * Stores a sign-in request as three numbered texts and rebuilds it from them, handing the password
 * through exactly as the record holds it.
 */
#include "store/adapters/auth_fields_data_adapter.h"

#include "store/adapters/adapter_fields.h"
#include "store/box/binary_reader.h"
#include "store/box/binary_writer.h"
#include "store/box/record_fields.h"

namespace talvora {

using namespace adapter_fields;
using box::BinaryReader;

AuthRequest AuthFieldsDataAdapter::readRecord(BinaryReader& reader) const {
    const RecordFields fields(reader, "AuthRequest");
    return AuthRequest(fields.text(1), fields.text(2), fields.text(3));
}

void AuthFieldsDataAdapter::writeRecord(BinaryWriter& writer, const AuthRequest& record) const {
    // This 3 is the number of fields; the later 3 is the field number of the app id.
    writer.writeByte(3);
    writer.writeByte(1);
    writer.writeText(record.email());
    writer.writeByte(2);
    writer.writeText(record.password());
    writer.writeByte(3);
    writer.writeText(record.appId());
}

}  // namespace talvora
