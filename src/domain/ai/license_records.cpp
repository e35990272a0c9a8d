#include <utility>

#include "domain/ai/license_app.h"
#include "domain/ai/license_data.h"
#include "domain/ai/license_status_data.h"
#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/json_writer.h"
#include "domain/common/text_form.h"

namespace talvora {

LicenseStatusData::LicenseStatusData(std::optional<std::int64_t> id, LicenseStatus code)
    : _id(id), _code(code) {}

LicenseStatusData LicenseStatusData::copyWith(const Changes& changes) const {
    return LicenseStatusData(changes.id.applyTo(_id), changes.code.value_or(_code));
}

LicenseStatusData LicenseStatusData::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "LicenseStatusData");
    return LicenseStatusData(optInt(json, "id"), licenseStatusFromJson(present(json, "code")));
}

nlohmann::ordered_json LicenseStatusData::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = json_writer::value(_id);
    json["code"] = toJsonText(_code);
    return json;
}

std::size_t LicenseStatusData::hash() const {
    return HashBuilder("LicenseStatusData").add(_id).add(_code).value();
}

std::string LicenseStatusData::toString() const {
    return text_form::Builder("LicenseStatusData").field("id", _id).field("code", _code).str();
}

LicenseApp::LicenseApp(std::optional<std::string> name, AppType type)
    : _name(std::move(name)), _type(type) {}

LicenseApp LicenseApp::copyWith(const Changes& changes) const {
    return LicenseApp(changes.name.applyTo(_name), changes.type.value_or(_type));
}

LicenseApp LicenseApp::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "LicenseApp");
    return LicenseApp(optText(json, "name"), appTypeFromJson(present(json, "type")));
}

nlohmann::ordered_json LicenseApp::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = json_writer::value(_name);
    json["type"] = toJsonText(_type);
    return json;
}

std::size_t LicenseApp::hash() const {
    return HashBuilder("LicenseApp").add(_name).add(_type).value();
}

std::string LicenseApp::toString() const {
    return text_form::Builder("LicenseApp").field("name", _name).field("type", _type).str();
}

LicenseData::LicenseData(Fields fields)
    : _licenseId(fields.licenseId),
      _licenseTo(fields.licenseTo),
      _licenseName(std::move(fields.licenseName)),
      _meOwner(fields.meOwner),
      _status(std::move(fields.status)),
      _app(std::move(fields.app)) {}

LicenseData LicenseData::copyWith(const Changes& changes) const {
    return LicenseData({
        .licenseId = changes.licenseId.applyTo(_licenseId),
        .licenseTo = changes.licenseTo.applyTo(_licenseTo),
        .licenseName = changes.licenseName.applyTo(_licenseName),
        .meOwner = changes.meOwner.applyTo(_meOwner),
        .status = changes.status.applyTo(_status),
        .app = changes.app.applyTo(_app),
    });
}

LicenseData LicenseData::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "LicenseData");
    std::optional<LicenseStatusData> status;
    if (const Json* value = present(json, "status"))
        status = nested(*value, "status", &LicenseStatusData::fromJson);
    return LicenseData({
        .licenseId = optInt(json, "licenseId"),
        .licenseTo = optInt(json, "licenseTo"),
        .licenseName = optText(json, "licenseName"),
        .meOwner = optBool(json, "meOwner"),
        .status = std::move(status),
        .app = optList<LicenseApp>(json, "app", &LicenseApp::fromJson),
    });
}

nlohmann::ordered_json LicenseData::toJson() const {
    using json_writer::value;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["licenseId"] = value(_licenseId);
    json["licenseTo"] = value(_licenseTo);
    json["licenseName"] = value(_licenseName);
    json["meOwner"] = value(_meOwner);
    json["status"] = value(_status);
    json["app"] = value(_app);
    return json;
}

std::size_t LicenseData::hash() const {
    return HashBuilder("LicenseData")
        .add(_licenseId)
        .add(_licenseTo)
        .add(_licenseName)
        .add(_meOwner)
        .add(_status)
        .add(_app)
        .value();
}

std::string LicenseData::toString() const {
    return text_form::Builder("LicenseData")
        .field("licenseId", _licenseId)
        .field("licenseTo", _licenseTo)
        .field("licenseName", _licenseName)
        .field("meOwner", _meOwner)
        .field("status", _status)
        .field("app", _app)
        .str();
}

}  // namespace talvora
