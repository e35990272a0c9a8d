/*
 * Maps a folder or response to eleven numbered fields and back. Its children are records of the
 * same type, so a whole subtree nests inside one record. Reading goes by number, with fallbacks
 * for the name, the sort and the AI flag; writing emits every field, using null for what is
 * absent.
 */
#include "store/adapters/quick_response_detailed_data_adapter.h"

#include "store/adapters/adapter_fields.h"
#include "store/box/binary_reader.h"
#include "store/box/binary_writer.h"
#include "store/box/record_fields.h"

namespace talvora {

using namespace adapter_fields;
using box::BinaryReader;

QuickResponseDetailedData QuickResponseDetailedDataAdapter::readRecord(BinaryReader& reader) const {
    const RecordFields fields(reader, "QuickResponseDetailedData");
    // Fetched ahead of the initialiser because it is both tested and moved from there. An empty
    // list stays an empty list, apart from no list at all.
    auto children = fields.optionalRecordList<QuickResponseDetailedData>(10);
    return QuickResponseDetailedData({
        .id = fields.integer(1),
        .name = fields.text(2, ""),
        .sort = fields.integer(3, -1),
        .parentId = fields.optionalInteger(4),
        .parent = fields.optionalRecord<Parent>(5),
        .text = fields.optionalText(6),
        .keywords = fields.optionalText(7),
        .enableAI = fields.boolean(8, false),
        .path = fields.optionalText(9),
        .children = children ? std::optional(QuickResponseDetailedData::List(std::move(*children)))
                             : std::nullopt,
        .parentCategoryId = fields.optionalInteger(11),
    });
}

void QuickResponseDetailedDataAdapter::writeRecord(BinaryWriter& writer,
                                                   const QuickResponseDetailedData& record) const {
    writer.writeByte(11);
    writer.writeByte(1);
    writer.writeInt(record.id());
    writer.writeByte(2);
    writer.writeText(record.name());
    writer.writeByte(3);
    writer.writeInt(record.sort());
    writer.writeByte(4);
    writeOptionalInt(writer, record.parentId());
    writer.writeByte(5);
    if (record.parent()) {
        writer.writeRecord(*record.parent());
    } else {
        writer.writeNull();
    }
    writer.writeByte(6);
    writeOptionalText(writer, record.text());
    writer.writeByte(7);
    writeOptionalText(writer, record.keywords());
    writer.writeByte(8);
    writer.writeBool(record.enableAI());
    writer.writeByte(9);
    writeOptionalText(writer, record.path());
    // Field 11 goes before 10, so the children come last in the record. Reading does not depend on
    // this order, but the bytes on disk do.
    writer.writeByte(11);
    writeOptionalInt(writer, record.parentCategoryId());
    writer.writeByte(10);
    if (record.children()) {
        writer.writeRecordList(record.children()->items());
    } else {
        writer.writeNull();
    }
}

}  // namespace talvora
