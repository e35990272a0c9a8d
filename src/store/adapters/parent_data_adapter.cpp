/*
 * Stores a folder reference as its id and name, two numbered fields that are both read without a
 * default.
 */
#include "store/adapters/parent_data_adapter.h"

#include "store/adapters/adapter_fields.h"
#include "store/box/binary_reader.h"
#include "store/box/binary_writer.h"
#include "store/box/record_fields.h"

namespace talvora {

using namespace adapter_fields;
using box::BinaryReader;

Parent ParentDataAdapter::readRecord(BinaryReader& reader) const {
    const RecordFields fields(reader, "Parent");
    return Parent(fields.integer(1), fields.text(2));
}

void ParentDataAdapter::writeRecord(BinaryWriter& writer, const Parent& record) const {
    // The leading 2 is the field count and the later one the number of the name; a further field
    // needs the count raised with it.
    writer.writeByte(2);
    writer.writeByte(1);
    writer.writeInt(record.id());
    writer.writeByte(2);
    writer.writeText(record.name());
}

}  // namespace talvora
