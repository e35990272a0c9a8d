/*
 * Implements the account record together with its status and app records. The three follow one
 * pattern: a constructor that stores its arguments unchecked, a copyWith that goes back through
 * that constructor, and one-line calls into the fields templates for JSON and text. In copyWith,
 * nullable members go through applyTo and the others through value_or.
 */
#include <utility>

#include "domain/ai/license_app.h"
#include "domain/ai/license_data.h"
#include "domain/ai/license_status_data.h"
#include "domain/common/described.h"

namespace talvora {

LicenseStatusData::LicenseStatusData(std::optional<std::int64_t> id, LicenseStatus code)
    : _id(id), _code(code) {}

LicenseStatusData LicenseStatusData::copyWith(const Changes& changes) const {
    // The id may be cleared to null by the change, while the code can only be kept or replaced.
    return LicenseStatusData(changes.id.applyTo(_id), changes.code.value_or(_code));
}

LicenseStatusData LicenseStatusData::fromJson(const nlohmann::json& json) {
    return fields::fromJson<LicenseStatusData>(json);
}

nlohmann::ordered_json LicenseStatusData::toJson() const { return fields::toJson(*this); }

std::string LicenseStatusData::toString() const { return fields::toString(*this); }

// The name is taken by value and moved, so a caller passing a temporary pays for no copy of the
// text.
LicenseApp::LicenseApp(std::optional<std::string> name, AppType type)
    : _name(std::move(name)), _type(type) {}

LicenseApp LicenseApp::copyWith(const Changes& changes) const {
    // Starting from the name "A" and type amo, a change holding just the type webchat gives the
    // name "A" and type webchat.
    return LicenseApp(changes.name.applyTo(_name), changes.type.value_or(_type));
}

LicenseApp LicenseApp::fromJson(const nlohmann::json& json) {
    return fields::fromJson<LicenseApp>(json);
}

nlohmann::ordered_json LicenseApp::toJson() const { return fields::toJson(*this); }

std::string LicenseApp::toString() const { return fields::toString(*this); }

LicenseData::LicenseData(Fields fields)
    : _licenseId(fields.licenseId),
      _licenseTo(fields.licenseTo),
      _licenseName(std::move(fields.licenseName)),
      _meOwner(fields.meOwner),
      _status(std::move(fields.status)),
      _app(std::move(fields.app)) {}

// Status and app are replaced as whole values. To alter just the status code, build the new status
// with its own copyWith first and pass that in.
LicenseData LicenseData::copyWith(const Changes& changes) const {
    // The initializers follow the declaration order of Fields, as the language requires. An
    // omitted one would reset that member to null in the copy without an error.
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
    return fields::fromJson<LicenseData>(json);
}

nlohmann::ordered_json LicenseData::toJson() const { return fields::toJson(*this); }

// Accounts that compare equal must hash equally, so a member that is left out of the hash is
// harmless, but one that is not compared must not be hashed.
std::size_t LicenseData::hash() const { return fields::hash(*this); }

std::string LicenseData::toString() const { return fields::toString(*this); }

}  // namespace talvora
