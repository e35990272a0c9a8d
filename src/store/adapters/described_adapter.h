/*
 * Derives both directions of a record's box form from its field table, choosing the calls at
 * compile time by value type and rule. Writing counts the boxed fields and emits each through
 * writeValue; reading starts from a blank record and sets each boxed field with what read returns.
 * A field whose box number is 0 takes no part in either direction.
 */
#pragma once

// The box adapter of a described record (domain/common/field_table.h): the fields that have a
// box number, as a count and then number and value each, in table order but for those written
// last; read by number, so the order on disk does not matter to reading.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "domain/common/field_table.h"
#include "domain/common/immutable_list.h"
#include "store/box/binary_writer.h"
#include "store/box/record_fields.h"
#include "store/box/type_adapter.h"

namespace talvora {
namespace described_adapter {

using fields::kHasDefault;
using fields::kUnsupported;
using fields::ListOf;

template <typename X>
void writeValue(box::BinaryWriter& writer, const X& value) {
    if constexpr (std::is_same_v<X, std::int64_t>) {
        writer.writeInt(value);
    } else if constexpr (std::is_same_v<X, std::string>) {
        writer.writeText(value);
    } else if constexpr (std::is_same_v<X, bool>) {
        writer.writeBool(value);
    } else if constexpr (ListOf<X>::value) {
        // Lists are recognised before the final branch, which treats whatever type is left as a
        // nested record.
        writer.writeRecordList(value.items());
    } else {
        writer.writeRecord(value);
    }
}

// Overload resolution prefers this more specialised form for an optional, which writes null or
// passes the inner value on to the form above.
template <typename X>
void writeValue(box::BinaryWriter& writer, const std::optional<X>& value) {
    if (value) {
        writeValue(writer, *value);
    } else {
        writer.writeNull();
    }
}

template <typename X>
std::optional<X> readOptional(const box::RecordFields& fields, std::uint8_t number) {
    if constexpr (std::is_same_v<X, std::int64_t>) {
        return fields.optionalInteger(number);
    } else if constexpr (std::is_same_v<X, std::string>) {
        return fields.optionalText(number);
    } else if constexpr (ListOf<X>::value) {
        auto records = fields.optionalRecordList<typename ListOf<X>::Element>(number);
        if (!records) return std::nullopt;
        return X(std::move(*records));
    } else {
        return fields.optionalRecord<X>(number);
    }
}

template <typename X>
X readRequired(const box::RecordFields& fields, std::uint8_t number) {
    if constexpr (std::is_same_v<X, std::int64_t>) {
        return fields.integer(number);
    } else if constexpr (std::is_same_v<X, std::string>) {
        return fields.text(number);
    } else if constexpr (std::is_same_v<X, bool>) {
        return fields.boolean(number);
    } else {
        return fields.record<X>(number);
    }
}

template <typename F>
typename F::Value read(const F& field, const box::RecordFields& fields) {
    using Value = typename F::Value;
    using Rule = typename F::RuleType;
    // Box numbers take one byte on disk, so a table may only use 1 to 255. The parameter named
    // fields does not hide the namespace in fields::Required, since a name before :: is looked up
    // among namespaces and types only.
    const auto number = static_cast<std::uint8_t>(field.box);
    if constexpr (std::is_same_v<Rule, fields::Required>) {
        return readRequired<Value>(fields, number);
    } else if constexpr (std::is_same_v<Rule, fields::Optional>) {
        return readOptional<typename Value::value_type>(fields, number);
    } else if constexpr (kHasDefault<Rule>) {
        // A bool goes straight to the lookup that takes a default, because readOptional has no
        // branch for bool. Other types use the default when readOptional comes back empty.
        if constexpr (std::is_same_v<Value, bool>) {
            return fields.boolean(number, field.rule.value);
        } else {
            auto value = readOptional<Value>(fields, number);
            return value ? std::move(*value) : Value(field.rule.value);
        }
    } else {
        // The condition depends on Rule, so it is evaluated only for a field whose rule matches
        // none of the branches above.
        static_assert(kUnsupported<Rule>, "a boxed field reads as required, optional or with a default");
    }
}

}  // namespace described_adapter

template <fields::Described T, int TypeId>
class DescribedAdapter : public box::TypeAdapter<T> {
public:
    static constexpr int kTypeId = TypeId;
    int typeId() const override { return kTypeId; }

    T readRecord(box::BinaryReader& reader) const override {
        const box::RecordFields fields(reader, T::describe().name);
        T record = fields::Access::blank<T>();
        fields::forEachField<T>([&](const auto& field) {
            // Fields without a box number keep whatever the blank record gave them.
            if (field.box != 0) field.set(record, described_adapter::read(field, fields));
        });
        return record;
    }

    void writeRecord(box::BinaryWriter& writer, const T& record) const override {
        int count = 0;
        fields::forEachField<T>([&](const auto& field) { count += field.box != 0 ? 1 : 0; });
        writer.writeByte(static_cast<std::uint8_t>(count));
        // Two passes over the same table: first the fields not marked boxLast, then the marked
        // ones. With fields 1 to 11 and only 10 marked, the numbers go out as 1 to 9, 11, 10. Each
        // boxed field is written in exactly one pass, so the count above holds.
        for (const bool last : {false, true}) {
            fields::forEachField<T>([&](const auto& field) {
                if (field.box == 0 || field.boxLast != last) return;
                writer.writeByte(static_cast<std::uint8_t>(field.box));
                described_adapter::writeValue(writer, field.of(record));
            });
        }
    }
};

}  // namespace talvora
