// The record layouts of the program's boxes: type ids, field numbers and orders, defaults.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "store/adapters/auth_data_adapter.h"
#include "store/adapters/auth_fields_data_adapter.h"
#include "store/adapters/parent_data_adapter.h"
#include "store/adapters/quick_response_detailed_data_adapter.h"
#include "store/adapters/quick_responses_tree_data_adapter.h"
#include "store/box/binary_reader.h"
#include "store/box/binary_writer.h"
#include "store/box/box_error.h"
#include "store/box/type_registry.h"

namespace talvora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using box::Value;

// Keeps one registry with the adapters that the tests' records need. The writer and the reader are
// both given it, so a record type used in a test has to be registered here first.
class RecordAdaptersTest : public ::testing::Test {
protected:
    RecordAdaptersTest() {
        registry.registerAdapter(std::make_shared<AuthDataAdapter>());
        registry.registerAdapter(std::make_shared<AuthFieldsDataAdapter>());
        registry.registerAdapter(std::make_shared<ParentDataAdapter>());
        registry.registerAdapter(std::make_shared<QuickResponseDetailedDataAdapter>());
        registry.registerAdapter(std::make_shared<QuickResponsesTreeDataAdapter>());
    }

    template <typename T>
    Bytes encode(const T& record) {
        box::BinaryWriter writer(registry);
        writer.writeRecord(record);
        return writer.take();
    }

    Value decode(const Bytes& bytes) {
        box::BinaryReader reader(bytes.data(), bytes.size(), registry);
        Value value = reader.read();
        // The one value has to use up the bytes, so a field that is read too short shows up here
        // even when the decoded record looks right.
        EXPECT_EQ(reader.remaining(), 0u);
        return value;
    }

    template <typename T>
    T roundTrip(const T& record) {
        const Value value = decode(encode(record));
        EXPECT_NE(value.recordAs<T>(), nullptr);
        return *value.recordAs<T>();
    }

    // Field numbers in the order they were written, from the record's top level.
    std::vector<int> fieldOrder(const Bytes& bytes) {
        // A record starts with its tag and a field count, then field numbers and values alternate.
        // read() takes a whole value, nested records included, so inner field numbers stay out of
        // the result. The bytes of Parent(7, "A") start with 0x23 and the count 2 and give {1, 2}.
        box::BinaryReader reader(bytes.data(), bytes.size(), registry);
        reader.readByte();  // tag
        const int count = reader.readByte();
        std::vector<int> order;
        for (int i = 0; i < count; ++i) {
            order.push_back(reader.readByte());
            reader.read();
        }
        return order;
    }

    box::TypeRegistry registry;
};

// Sets all eleven fields of an item, while its child sets just id and name and so covers the
// defaults. The stored bytes in BoxesWrittenBeforeReadTheSameAndAreWrittenAlike hold this very
// item, so changing a value here breaks that test.
QuickResponseDetailedData fullItem() {
    return QuickResponseDetailedData({
        .id = 12,
        .name = "Prices",
        .sort = 3,
        .parentId = 5,
        .parent = Parent(5, "Sales"),
        .text = "Our prices start at 10",
        .keywords = "price,cost",
        .enableAI = true,
        .path = "Main > Sales",
        .children = QuickResponseDetailedData::List{QuickResponseDetailedData({.id = 13, .name = "Child"})},
        .parentCategoryId = 1,
    });
}

TEST_F(RecordAdaptersTest, ParentIsTheWorkedExampleValue) {
    EXPECT_EQ(encode(Parent(7, "A")), (Bytes{0x23, 0x02, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0x1c, 0x40,
                                             0x02, 0x04, 0x01, 0, 0, 0, 0x41}));
    EXPECT_EQ(roundTrip(Parent(7, "A")), Parent(7, "A"));
}

TEST_F(RecordAdaptersTest, RecordsKeepTheirTypeIdsAndFieldOrders) {
    const AuthRequest request("a@b.c", "", "webchat");
    const StoredAuthData token{.cabinetUserId = 1, .accessToken = Bytes{1}, .refreshToken = Bytes{2}};
    const QuickResponseCategoryData list({.id = 1});
    // The first byte is 32 plus the type id: 107 gives 139 and 2 gives 34, the values that the
    // hand-written records further down begin with.
    EXPECT_EQ(encode(fullItem())[0], 32 + 2);
    EXPECT_EQ(encode(list)[0], 32 + 4);
    EXPECT_EQ(encode(token)[0], 32 + 1);
    EXPECT_EQ(encode(request)[0], 32 + 107);
    // Field 11 comes before 10. The numbers are compared in written order, not sorted, because
    // boxes on disk have them that way and encoding must give the same bytes.
    EXPECT_EQ(fieldOrder(encode(fullItem())), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10}));
    EXPECT_EQ(fieldOrder(encode(list)), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(fieldOrder(encode(token)), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(fieldOrder(encode(request)), (std::vector<int>{1, 2, 3}));
}

TEST_F(RecordAdaptersTest, LibraryRecordsComeBackEqual) {
    EXPECT_EQ(roundTrip(fullItem()), fullItem());
    const QuickResponseDetailedData bare({.id = 4});
    EXPECT_EQ(roundTrip(bare), bare);

    const QuickResponseCategoryData full({.id = 1, .name = "Main", .sort = 2, .permission = "all",
                                          .children = QuickResponseCategoryData::List{fullItem()}});
    const QuickResponseCategoryData withoutChildren({.id = 1});
    // An absent list and an empty one are different values, and the last check makes sure that
    // encoding does not turn one into the other.
    const QuickResponseCategoryData withNoChildren({.id = 1, .children = QuickResponseCategoryData::List{}});
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_EQ(roundTrip(withoutChildren), withoutChildren);
    EXPECT_EQ(roundTrip(withNoChildren), withNoChildren);
    EXPECT_NE(roundTrip(withNoChildren), withoutChildren);
}

// Bytes of a list with one full item as the build before the field tables wrote them: boxes on
// disk hold exactly these.
TEST_F(RecordAdaptersTest, BoxesWrittenBeforeReadTheSameAndAreWrittenAlike) {
    const Bytes stored = {
        0x24, 0x05, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f, 0x02, 0x04,
        0x04, 0x00, 0x00, 0x00, 0x4d, 0x61, 0x69, 0x6e, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x40, 0x04, 0x04, 0x03, 0x00, 0x00, 0x00, 0x61, 0x6c, 0x6c, 0x05,
        0x0a, 0x01, 0x00, 0x00, 0x00, 0x22, 0x0b, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x28, 0x40, 0x02, 0x04, 0x06, 0x00, 0x00, 0x00, 0x50, 0x72, 0x69, 0x63, 0x65,
        0x73, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x40, 0x04, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x40, 0x05, 0x23, 0x02, 0x01, 0x01, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x14, 0x40, 0x02, 0x04, 0x05, 0x00, 0x00, 0x00, 0x53, 0x61,
        0x6c, 0x65, 0x73, 0x06, 0x04, 0x16, 0x00, 0x00, 0x00, 0x4f, 0x75, 0x72, 0x20, 0x70,
        0x72, 0x69, 0x63, 0x65, 0x73, 0x20, 0x73, 0x74, 0x61, 0x72, 0x74, 0x20, 0x61, 0x74,
        0x20, 0x31, 0x30, 0x07, 0x04, 0x0a, 0x00, 0x00, 0x00, 0x70, 0x72, 0x69, 0x63, 0x65,
        0x2c, 0x63, 0x6f, 0x73, 0x74, 0x08, 0x03, 0x01, 0x09, 0x04, 0x0c, 0x00, 0x00, 0x00,
        0x4d, 0x61, 0x69, 0x6e, 0x20, 0x3e, 0x20, 0x53, 0x61, 0x6c, 0x65, 0x73, 0x0b, 0x01,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f, 0x0a, 0x0a, 0x01, 0x00, 0x00, 0x00,
        0x22, 0x0b, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2a, 0x40, 0x02, 0x04,
        0x05, 0x00, 0x00, 0x00, 0x43, 0x68, 0x69, 0x6c, 0x64, 0x03, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0xf0, 0xbf, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08,
        0x03, 0x00, 0x09, 0x00, 0x0b, 0x00, 0x0a, 0x00,
    };
    const QuickResponseCategoryData list({.id = 1, .name = "Main", .sort = 2, .permission = "all",
                                          .children = QuickResponseCategoryData::List{fullItem()}});
    // Reading and writing are each held against the fixed bytes. A round trip alone would still
    // pass if the encoder and the decoder changed in the same way, though boxes already on disk
    // might then be unreadable.
    EXPECT_EQ(*decode(stored).recordAs<QuickResponseCategoryData>(), list);
    EXPECT_EQ(encode(list), stored);
}

TEST_F(RecordAdaptersTest, NullOrMissingItemFieldsTakeTheirDefaults) {
    // Fields 1, then 2, 3 and 8 null, then an unknown field 12.
    const Bytes bytes = {34, 5, 1, 1, 0, 0, 0, 0, 0, 0, 0x22, 0x40, 2, 0, 3, 0, 8, 0, 12, 4, 1, 0, 0, 0, 'z'};
    // The count of 5 includes field 12, whose value has to be read past for decode to reach the
    // end of the bytes. Null for 2, 3 and 8 gives "", -1 and false, while text and children are
    // not in the bytes at all and stay unset.
    const Value value = decode(bytes);
    const auto* item = value.recordAs<QuickResponseDetailedData>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id(), 9);
    EXPECT_EQ(item->name(), "");
    EXPECT_EQ(item->sort(), -1);
    EXPECT_FALSE(item->enableAI());
    EXPECT_FALSE(item->text().has_value());
    EXPECT_FALSE(item->children().has_value());
}

TEST_F(RecordAdaptersTest, RequiredFieldsMustBeThere) {
    // The first byte picks the record type: 34 an item, 35 a parent, 139 a sign-in request. Unlike
    // the fields in the test before, the ones missing here have no default, so reading must throw
    // instead of making up a value.
    const std::vector<Bytes> cases = {
        {34, 1, 2, 4, 1, 0, 0, 0, 'n'},          // item without id
        {35, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f},  // parent without name
        {35, 2, 1, 4, 1, 0, 0, 0, '1', 2, 4, 1, 0, 0, 0, 'n'},  // id held as text
        {139, 2, 1, 4, 0, 0, 0, 0, 2, 4, 0, 0, 0, 0},  // sign-in request without application id
        {34, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f},  // count says 2, one field follows
    };
    for (const auto& bytes : cases) {
        box::BinaryReader reader(bytes.data(), bytes.size(), registry);
        // The tag is printed through int, since a std::uint8_t would come out as a character.
        EXPECT_THROW(reader.read(), box::BoxDecodingError) << int(bytes[0]);
    }
}

TEST_F(RecordAdaptersTest, TokenRecordKeepsBytesPlainTextAndLocalDateTimes) {
    const DateTime end{std::chrono::milliseconds(1'700'000'000'000)};
    // The two tokens use different alternatives, bytes and text, and must come back as the one
    // they went in with, because the token store takes text to mean a token that is not
    // enciphered. refreshTokenEndTime stays unset to cover a missing date.
    const StoredAuthData token{.cabinetUserId = 77,
                               .accessToken = Bytes{9, 8, 7},
                               .accessTokenEndTime = end,
                               .refreshToken = std::string("plain refresh"),
                               .cabinetUserIsAdmin = true};
    const Bytes bytes = encode(token);
    const StoredAuthData back = *decode(bytes).recordAs<StoredAuthData>();
    EXPECT_EQ(back.cabinetUserId, 77);
    EXPECT_EQ(std::get<Bytes>(back.accessToken), (Bytes{9, 8, 7}));
    EXPECT_EQ(std::get<std::string>(back.refreshToken), "plain refresh");
    EXPECT_EQ(back.accessTokenEndTime, end);
    EXPECT_FALSE(back.refreshTokenEndTime.has_value());
    EXPECT_TRUE(back.cabinetUserIsAdmin);

    // Field 3 as tag 18, local.
    const Bytes endBytes = {18, 0, 0, 0x80, 0x56, 0xfe, 0xbc, 0x78, 0x42, 0};
    // The 1'700'000'000'000 milliseconds are stored as a little-endian double, 0x4278bcfe56800000,
    // followed by a 0. The sequence is searched for, so the test does not depend on the lengths of
    // the fields before it.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), endBytes.begin(), endBytes.end()), bytes.end());
}

}  // namespace
}  // namespace talvora
