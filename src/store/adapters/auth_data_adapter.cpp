/*
 * Turns the token record into a field count followed by number and value pairs, and builds it
 * again by looking each number up. Tokens pass through as they are held, bytes or text, with no
 * enciphering or deciphering here.
 */
#include "store/adapters/auth_data_adapter.h"

#include "store/adapters/adapter_fields.h"
#include "store/box/binary_reader.h"
#include "store/box/binary_writer.h"
#include "store/box/record_fields.h"

namespace talvora {

using namespace adapter_fields;
using box::BinaryReader;

StoredAuthData AuthDataAdapter::readRecord(BinaryReader& reader) const {
    const RecordFields fields(reader, "AuthResponseData");
    return StoredAuthData{fields.integer(1),
                          readToken(fields, 2),
                          readOptionalDateTime(fields, 3),
                          readToken(fields, 4),
                          readOptionalDateTime(fields, 5),
                          fields.boolean(6)};
}

void AuthDataAdapter::writeRecord(BinaryWriter& writer, const StoredAuthData& record) const {
    // The count must equal the number of pairs below. Absent end times are still written, as
    // nulls, so it stays 6 for every record.
    writer.writeByte(6);
    writer.writeByte(1);
    writer.writeInt(record.cabinetUserId);
    writer.writeByte(2);
    writeToken(writer, record.accessToken);
    writer.writeByte(3);
    writeOptionalDateTime(writer, record.accessTokenEndTime);
    writer.writeByte(4);
    writeToken(writer, record.refreshToken);
    writer.writeByte(5);
    writeOptionalDateTime(writer, record.refreshTokenEndTime);
    writer.writeByte(6);
    writer.writeBool(record.cabinetUserIsAdmin);
}

}  // namespace talvora
