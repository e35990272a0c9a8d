/*
 * Maps a top-level category to five numbered fields and back, with its children held as a list of
 * detailed records. Only the id is required; the other fields may be null and come back as absent.
 */
#include "store/adapters/quick_responses_tree_data_adapter.h"

#include "store/adapters/adapter_fields.h"
#include "store/box/binary_reader.h"
#include "store/box/binary_writer.h"
#include "store/box/record_fields.h"

namespace talvora {

using namespace adapter_fields;
using box::BinaryReader;

QuickResponseCategoryData QuickResponsesTreeDataAdapter::readRecord(BinaryReader& reader) const {
    const RecordFields fields(reader, "QuickResponseCategoryData");
    // Taken out first so that the list can be tested and then moved into the record, keeping no
    // list distinct from an empty one.
    auto children = fields.optionalRecordList<QuickResponseDetailedData>(5);
    return QuickResponseCategoryData({
        .id = fields.integer(1),
        .name = fields.optionalText(2),
        .sort = fields.optionalInteger(3),
        .permission = fields.optionalText(4),
        .children = children ? std::optional(QuickResponseCategoryData::List(std::move(*children)))
                             : std::nullopt,
    });
}

void QuickResponsesTreeDataAdapter::writeRecord(BinaryWriter& writer,
                                                const QuickResponseCategoryData& record) const {
    // Every field is written even when absent, so the count is always 5. The children come last
    // here in plain number order.
    writer.writeByte(5);
    writer.writeByte(1);
    writer.writeInt(record.id());
    writer.writeByte(2);
    writeOptionalText(writer, record.name());
    writer.writeByte(3);
    writeOptionalInt(writer, record.sort());
    writer.writeByte(4);
    writeOptionalText(writer, record.permission());
    writer.writeByte(5);
    if (record.children()) {
        writer.writeRecordList(record.children()->items());
    } else {
        writer.writeNull();
    }
}

}  // namespace talvora
