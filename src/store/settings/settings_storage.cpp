/*
 * Keeps the settings as a single map value in a box of their own. update() turns the settings into
 * JSON and then, through toValue(), into a box value; get() goes the other way through toJson()
 * and Settings::fromJson(). Both raise PlainFailure while the box is not open, so init() has to
 * come first. Nothing here is awaited, so each operation does its work on the calling thread.
 */
#include "store/settings/settings_storage.h"

#include "core/failure.h"
#include "store/box/box_error.h"
#include "store/box/box_store.h"
#include "store/box_opening.h"

namespace talvora {

namespace {

// The record is kept as its JSON object in the box's map encoding.
box::Value toValue(const nlohmann::ordered_json& json) {
    // Arrays and objects recurse: {"a":[1,true]} becomes a map whose text key "a" holds a list of
    // the integer 1 and the boolean true.
    switch (json.type()) {
        case nlohmann::json::value_t::null: return box::Value();
        case nlohmann::json::value_t::boolean: return box::Value(json.get<bool>());
        case nlohmann::json::value_t::number_integer: return box::Value(json.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return box::Value(static_cast<std::int64_t>(json.get<std::uint64_t>()));
        case nlohmann::json::value_t::number_float: return box::Value(json.get<double>());
        case nlohmann::json::value_t::string: return box::Value(json.get<std::string>());
        case nlohmann::json::value_t::array: {
            box::Value::List list;
            for (const auto& element : json) list.push_back(toValue(element));
            return box::Value(std::move(list));
        }
        case nlohmann::json::value_t::object: {
            box::Value::Map map;
            // The ordered JSON yields its members in insertion order, and appending keeps that
            // order in the map.
            for (const auto& [key, element] : json.items()) map.emplace_back(box::Value(key), toValue(element));
            return box::Value(std::move(map));
        }
        // Binary and discarded JSON values end here.
        default: throw PlainFailure("Settings hold a value the box cannot keep");
    }
}

// The reverse of toValue(), also recursive. The result is plain json, which sorts object keys by
// name, so the stored order is not kept.
nlohmann::json toJson(const box::Value& value) {
    using Kind = box::Value::Kind;
    switch (value.kind()) {
        case Kind::null: return nullptr;
        case Kind::integer: return value.asInt();
        case Kind::real: return value.asReal();
        case Kind::boolean: return value.asBool();
        case Kind::text: return value.asText();
        case Kind::list: {
            auto array = nlohmann::json::array();
            for (const auto& element : value.asList()) array.push_back(toJson(element));
            return array;
        }
        case Kind::map: {
            auto object = nlohmann::json::object();
            for (const auto& [key, element] : value.asMap()) {
                // A box map may have keys of other kinds, but JSON object names are strings.
                if (key.kind() != Kind::text) throw DecodingFailure("Stored settings have a key that is not text");
                object[key.asText()] = toJson(element);
            }
            return object;
        }
        // Kinds without a JSON counterpart, such as a record run, are refused by name rather than
        // dropped.
        default:
            throw DecodingFailure(std::string("Stored settings hold a ") +
                                  box::Value::kindName(value.kind()));
    }
}

}  // namespace

SettingsStorage::SettingsStorage() : SettingsStorage(box::boxStore()) {}

SettingsStorage::SettingsStorage(box::BoxStore& boxes) : _boxes(boxes) {}

QCoro::Task<void> SettingsStorage::init() {
    try {
        openBoxSettingAsideUnreadable(_boxes, kBoxName);
    } catch (const Failure&) {
        // Already a Failure, so it passes on with its type intact; other exceptions are wrapped
        // below, with the original nested as the cause.
        throw;
    } catch (const std::exception& failure) {
        std::throw_with_nested(PlainFailure(failure.what()));
    }
    co_return;
}

QCoro::Task<Settings> SettingsStorage::get() {
    box::Box* box = _boxes.box(kBoxName);
    if (box == nullptr) throw PlainFailure(std::string("Box ") + kBoxName + " is not open");
    // The box's own name doubles as the key of its one record.
    const box::Value* stored = box->get(std::string(kBoxName));
    // Nothing stored yet, or a stored null, gives default settings instead of a failure.
    if (stored == nullptr || stored->isNull()) co_return Settings();
    if (stored->kind() != box::Value::Kind::map) throw DecodingFailure("Stored settings are not a map");
    co_return Settings::fromJson(toJson(*stored));
}

QCoro::Task<void> SettingsStorage::update(Settings settings) {
    box::Box* box = _boxes.box(kBoxName);
    if (box == nullptr) throw PlainFailure(std::string("Box ") + kBoxName + " is not open");
    try {
        // Replaces the whole record, so the caller must pass complete settings, not just the
        // changed ones.
        box->put(std::string(kBoxName), toValue(settings.toJson()));
    } catch (const box::BoxError& failure) {
        // Only the text of a BoxError is carried over; other exceptions leave update() as they
        // are.
        throw PlainFailure(failure.what());
    }
    co_return;
}

}  // namespace talvora
