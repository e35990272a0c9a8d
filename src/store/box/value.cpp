/*
 * Gives checked access to the variant inside a Value and names its kinds for failure texts. Each
 * typed getter pairs a C++ type with the Kind at the same position, and _as either returns a
 * reference into the value or raises through _wrongKind. Since kind() is just the variant's index,
 * the enum and the variant's alternatives must keep the same order.
 */
#include "store/box/value.h"

#include "store/box/box_error.h"

namespace talvora::box {

template <typename T>
const T& Value::_as(Kind wanted) const {
    // The type T alone decides success; wanted is used only for the message, so each getter must
    // pass the Kind that belongs to its T. Nothing is converted: asReal on a Value holding the
    // integer 3 raises.
    const T* value = std::get_if<T>(&_data);
    if (value == nullptr) _wrongKind(wanted);
    return *value;
}

std::int64_t Value::asInt() const { return _as<std::int64_t>(Kind::integer); }
double Value::asReal() const { return _as<double>(Kind::real); }
bool Value::asBool() const { return _as<bool>(Kind::boolean); }
const std::string& Value::asText() const { return _as<std::string>(Kind::text); }
const Value::Bytes& Value::asBytes() const { return _as<Bytes>(Kind::bytes); }
const Value::IntList& Value::asIntList() const { return _as<IntList>(Kind::intList); }
const Value::RealList& Value::asRealList() const { return _as<RealList>(Kind::realList); }
const Value::BoolList& Value::asBoolList() const { return _as<BoolList>(Kind::boolList); }
const Value::TextList& Value::asTextList() const { return _as<TextList>(Kind::textList); }
const Value::List& Value::asList() const { return _as<List>(Kind::list); }
const Value::Map& Value::asMap() const { return _as<Map>(Kind::map); }
const Value::DateTime& Value::asDateTime() const { return _as<DateTime>(Kind::dateTime); }
const Value::BigInt& Value::asBigInt() const { return _as<BigInt>(Kind::bigInt); }
const Value::Record& Value::asRecord() const { return _as<Record>(Kind::record); }
const Value::RecordRun& Value::asRecordRun() const { return _as<RecordRun>(Kind::recordRun); }

// Scans entries in stored order and returns the first match, so an earlier duplicate key hides
// later ones. Integer keys never match: "5" does not find 5. A key stored with a null value yields
// a pointer to that null value, not a null pointer.
const Value* Value::find(const std::string& key) const {
    const auto* map = std::get_if<Map>(&_data);
    if (map == nullptr) return nullptr;
    for (const auto& [entryKey, entryValue] : *map) {
        const auto* text = std::get_if<std::string>(&entryKey._data);
        if (text != nullptr && *text == key) return &entryValue;
    }
    return nullptr;
}

const char* Value::kindName(Kind kind) {
    switch (kind) {
        case Kind::null: return "null";
        case Kind::integer: return "integer";
        case Kind::real: return "real number";
        case Kind::boolean: return "boolean";
        case Kind::text: return "text";
        case Kind::bytes: return "byte list";
        case Kind::intList: return "integer list";
        case Kind::realList: return "real-number list";
        case Kind::boolList: return "boolean list";
        case Kind::textList: return "text list";
        case Kind::list: return "list";
        case Kind::map: return "map";
        case Kind::dateTime: return "date-time";
        case Kind::bigInt: return "big integer";
        case Kind::record: return "record";
        case Kind::recordRun: return "list of records";
    }
    // Covers a number outside the enum; a new Kind needs its own case above.
    return "unknown";
}

void Value::_wrongKind(Kind wanted) const {
    throw BoxDecodingError(std::string("Expected a ") + kindName(wanted) + " but found a " +
                           kindName(kind()) + ".");
}

}  // namespace talvora::box
