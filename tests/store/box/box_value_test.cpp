// The value encoding: every tag, written and read back, and the bytes it must produce.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "store/box/box_test_support.h"
#include "store/box/binary_reader.h"
#include "store/box/binary_writer.h"
#include "store/box/box_error.h"
#include "store/box/type_registry.h"

namespace talvora::box {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The registry is shared by encode and decode, so a record can be read back with the adapter that
// wrote it. Googletest builds a new fixture for each test, so what one test registers is not seen
// by another.
class BoxValueTest : public ::testing::Test {
protected:
    BoxValueTest() { registry.registerAdapter(std::make_shared<test::FolderAdapter>()); }

    Bytes encode(const Value& value) {
        BinaryWriter writer(registry);
        writer.write(value);
        return writer.take();
    }

    Value decode(const Bytes& bytes) {
        BinaryReader reader(bytes.data(), bytes.size(), registry);
        Value value = reader.read();
        // Bytes left over mean that the reader took a shorter payload than the writer produced,
        // which comparing the values alone would not show.
        EXPECT_EQ(reader.remaining(), 0u);
        return value;
    }

    TypeRegistry registry;
};

TEST_F(BoxValueTest, EveryKindKeepsItsTagAndComesBackEqual) {
    const std::vector<std::pair<Value, std::uint8_t>> cases = {
        {Value(), 0},
        {Value(std::int64_t{-42}), 1},
        {Value(2.5), 2},
        {Value(true), 3},
        {Value("Olá, мир"), 4},
        {Value(Value::Bytes{0, 255, 7}), 5},
        {Value(Value::IntList{1, -2, 3}), 6},
        {Value(Value::RealList{0.5, -1e300}), 7},
        {Value(Value::BoolList{true, false, true}), 8},
        {Value(Value::TextList{"a", "", "ção"}), 9},
        {Value(Value::List{Value(1), Value(), Value("x"), Value(Value::List{Value(false)})}), 10},
        {Value(Value::Map{{Value("locale"), Value("pt")}, {Value(std::int64_t{3}), Value(2.0)}}), 11},
        {Value(Value::BigInt{"-123456789012345678901234567890"}), 17},
        {Value(Value::DateTime{1700000000123, true}), 18},
        {Value(Value::DateTime{-5, false}), 18},
    };
    for (const auto& [value, tag] : cases) {
        const Bytes bytes = encode(value);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], tag) << Value::kindName(value.kind());
        EXPECT_EQ(decode(bytes), value) << Value::kindName(value.kind());
        // What sizes a box's buffer before a large value is written.
        BinaryWriter counting = BinaryWriter::counting(registry);
        counting.write(value);
        EXPECT_EQ(counting.size(), bytes.size()) << Value::kindName(value.kind());
    }
}

TEST_F(BoxValueTest, PayloadsAreLittleEndianWithFourByteCounts) {
    // Tag 4, the length 1 with its lowest byte first, then the UTF-8 bytes.
    EXPECT_EQ(encode(Value("A")), (Bytes{4, 1, 0, 0, 0, 'A'}));
    // 7 is stored as the double 7.0, which is 0x401C000000000000, so the bytes in reverse end in
    // 0x1c, 0x40.
    EXPECT_EQ(encode(Value(std::int64_t{7})), (Bytes{1, 0, 0, 0, 0, 0, 0, 0x1c, 0x40}));
    EXPECT_EQ(encode(Value(Value::BoolList{true, false})), (Bytes{8, 2, 0, 0, 0, 1, 0}));
    // Unlike text and lists, a big integer has a length of one byte, followed by its decimal
    // digits as characters.
    EXPECT_EQ(encode(Value(Value::BigInt{"12"})), (Bytes{17, 2, '1', '2'}));
    EXPECT_EQ(encode(Value(Value::DateTime{0, true})), (Bytes{18, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(BoxValueTest, IntegersTravelAsDoublesAndLosePrecisionBeyondTwoToThe53) {
    const std::int64_t twoTo53 = std::int64_t{1} << 53;
    // 2^53 + 1 = 9007199254740993 has no exact double and rounds to the even neighbour
    // 9007199254740992. List elements lose the same bit, while -2^53 is exact and comes back
    // unchanged.
    EXPECT_EQ(decode(encode(Value(twoTo53 + 1))).asInt(), twoTo53);
    EXPECT_EQ(decode(encode(Value(Value::IntList{twoTo53 + 1}))).asIntList()[0], twoTo53);
    EXPECT_EQ(decode(encode(Value(-twoTo53))).asInt(), -twoTo53);
}

TEST_F(BoxValueTest, ReadsTheOlderDateTimeAndAnyNonZeroBooleanByte) {
    // Tags 1 and 16 both carry one eight-byte double, so swapping the tag turns an encoded integer
    // into the older form. That form has no boolean byte, and the value reads back with false.
    Bytes older = encode(Value(std::int64_t{1234}));
    older[0] = 16;
    EXPECT_EQ(decode(older), Value(Value::DateTime{1234, false}));
    EXPECT_EQ(decode(Bytes{3, 0x7f}), Value(true));
    EXPECT_EQ(decode(Bytes{8, 2, 0, 0, 0, 9, 0}), Value(Value::BoolList{true, false}));
}

TEST_F(BoxValueTest, RecordsCarryTheirTypeIdAndFields) {
    // The tag 0x23 is 35, that is 32 plus type id 3. Then come the field count 2, field 1 as a
    // tagged 7.0, and field 2 as tagged text of length 1.
    const Bytes bytes = encode(Value::record(test::Folder{7, "A"}));
    EXPECT_EQ(bytes, (Bytes{0x23, 0x02, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0x1c, 0x40, 0x02, 0x04, 0x01,
                            0, 0, 0, 0x41}));
    const Value back = decode(bytes);
    // recordAs gives a null pointer when it finds no such record, so this has to stop the test
    // before the pointer is followed.
    ASSERT_NE(back.recordAs<test::Folder>(), nullptr);
    EXPECT_EQ(*back.recordAs<test::Folder>(), (test::Folder{7, "A"}));
    // "ção" has three characters but five UTF-8 bytes, so the counting writer must add up bytes,
    // not characters.
    const Value list(Value::List{Value::record(test::Folder{7, "Pasta"}), Value("ção")});
    BinaryWriter counting = BinaryWriter::counting(registry);
    counting.write(list);
    EXPECT_EQ(counting.size(), encode(list).size());

    // A run of records in one array is written as the list of those records, and reads back so.
    const auto folders = std::make_shared<const std::vector<test::Folder>>(
        std::vector<test::Folder>{{1, "One"}, {2, "Two"}, {3, "Três"}});
    Value::List same;
    for (const auto& folder : *folders) same.push_back(Value::record(folder));
    const Value run(Value::RecordRun::of(folders));
    EXPECT_EQ(encode(run), encode(Value(same)));
    EXPECT_EQ(decode(encode(run)).asList().size(), 3u);
    // A run without records still writes the list tag and a zero count.
    EXPECT_EQ(encode(Value(Value::RecordRun::of(
                  std::make_shared<const std::vector<test::Folder>>()))),
              encode(Value(Value::List{})));
}

TEST_F(BoxValueTest, RecordFieldsSkipUnknownNumbersAndRefuseMissingRequiredOnes) {
    // Field 12 is unknown to the record and skipped; field 1 comes after it.
    const Bytes withExtra = {0x23, 3, 12, 3, 1, 2, 4, 1, 0, 0, 0, 'B', 1, 1, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f};
    EXPECT_EQ(*decode(withExtra).recordAs<test::Folder>(), (test::Folder{1, "B"}));

    // Field 2 is present but holds tag 0, the null value, and a required text refuses that just as
    // it would a missing field.
    const Bytes nullName = {0x23, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 2, 0};
    BinaryReader reader(nullName.data(), nullName.size(), registry);
    EXPECT_THROW(reader.read(), BoxDecodingError);
}

TEST_F(BoxValueTest, UndecodableBytesFailWithTheirReason) {
    struct Case {
        Bytes bytes;
        std::string text;
    };
    // Tag 40 would be type id 8, which has no adapter here, and 12 lies among the built-in tags
    // without being one. The count of four 0xff bytes must be held against the bytes that remain,
    // not used to reserve memory. 0xc3 0x28 lacks a continuation byte, 0xed 0xa0 0x80 encodes the
    // surrogate U+D800, and the last payload is a NaN.
    const std::vector<Case> cases = {
        {{40}, "Cannot read, unknown typeId: 40. Did you forget to register an adapter?"},
        {{12}, "Cannot read, unknown typeId: 12. Did you forget to register an adapter?"},
        {{4, 5, 0, 0, 0, 'a'}, "Not enough bytes available."},
        {{0x23, 2, 1}, "Not enough bytes available."},
        {{10, 0xff, 0xff, 0xff, 0xff}, "Not enough bytes available."},
        {{4, 2, 0, 0, 0, 0xc3, 0x28}, "Text is not valid UTF-8."},
        {{4, 3, 0, 0, 0, 0xed, 0xa0, 0x80}, "Text is not valid UTF-8."},
        {{17, 2, '1', 'x'}, "Big integer is not a decimal number."},
        {{1, 0, 0, 0, 0, 0, 0, 0xf8, 0x7f}, "Integer payload is not a finite number."},
    };
    for (const auto& [bytes, text] : cases) {
        BinaryReader reader(bytes.data(), bytes.size(), registry);
        try {
            reader.read();
            ADD_FAILURE() << "no failure for " << text;
        } catch (const BoxDecodingError& failure) {
            EXPECT_EQ(failure.what(), text);
        }
    }
}

TEST_F(BoxValueTest, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
    Bytes bytes;
    // Each five bytes open a list of one element, so this builds 100000 nested lists around a
    // single null. The bytes are well formed, which leaves the depth as the only ground for
    // refusal.
    for (int i = 0; i < 100000; ++i) bytes.insert(bytes.end(), {10, 1, 0, 0, 0});
    bytes.push_back(0);
    BinaryReader reader(bytes.data(), bytes.size(), registry);
    EXPECT_THROW(reader.read(), BoxDecodingError);
}

TEST_F(BoxValueTest, WritingRefusesWhatCouldNotBeReadBack) {
    struct Unregistered {};
    EXPECT_THROW(encode(Value::record(Unregistered{})), BoxError);
    // The byte 0xff cannot occur in UTF-8, and "1e5" is a number but not plain decimal digits. The
    // reader refuses both kinds of content, so the writer has to as well.
    EXPECT_THROW(encode(Value(std::string("\xff"))), BoxError);
    EXPECT_THROW(encode(Value(Value::BigInt{"1e5"})), BoxError);
}

TEST_F(BoxValueTest, TypeIdsAreRegisteredOnceAndWithinRange) {
    EXPECT_THROW(registry.registerAdapter(std::make_shared<test::FolderAdapter>()), BoxError);
    // Record tags are the type id plus 32 in one byte, so 223 gives 255 and still fits, while 224
    // would need 256.
    class OutOfRange : public test::FolderAdapter {
        int typeId() const override { return 224; }
    };
    EXPECT_THROW(registry.registerAdapter(std::make_shared<OutOfRange>()), BoxError);
    // The refused second registration must leave the first adapter for id 3 in place.
    EXPECT_TRUE(registry.isRegistered(3));
    EXPECT_FALSE(registry.isRegistered(224));
}

}  // namespace
}  // namespace talvora::box
