/*
 * Holds one bot as an immutable value made of an id, a name and a list of models. Changes go
 * through copyWith, which returns a new object, and describe() lists the members for the JSON and
 * text forms. There is no reading side, so the class has no default constructor and does not
 * befriend fields::Access.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/ai/bot_model.h"
#include "domain/common/field_table.h"
#include "domain/common/immutable_list.h"
#include "domain/common/record.h"

namespace talvora {

// An AI bot of an account with its models; built by the assistant, never read from JSON.
class Bot {
public:
    using IsDomainRecord = void;

    // An unset member means "keep"; none of these members can be null, so std::optional is enough
    // here.
    struct Changes {
        std::optional<std::int64_t> licenseId{};
        std::optional<std::string> name{};
        std::optional<ImmutableList<BotModel>> models{};
    };

    Bot(std::int64_t licenseId, std::string name, ImmutableList<BotModel> models);

    std::int64_t licenseId() const { return _licenseId; }
    const std::string& name() const { return _name; }
    const ImmutableList<BotModel>& models() const { return _models; }

    Bot copyWith(const Changes& changes) const;

    nlohmann::ordered_json toJson() const;

    std::string toString() const;
    bool operator==(const Bot&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        // The member pointers are formed inside the class, where the private members are
        // accessible.
        return table("Bot", field<&Bot::_licenseId>("licenseId", required),
                     field<&Bot::_name>("name", required),
                     field<&Bot::_models>("models", required));
    }

private:
    std::int64_t _licenseId;
    std::string _name;
    ImmutableList<BotModel> _models;
};

}  // namespace talvora
