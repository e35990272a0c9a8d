/*
 * Holds one message as a role and a text, both always present. It can be built directly or read
 * from JSON, and goes into the chat list of a generation request. Neither part is checked against
 * a set of known roles or for being empty.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/record.h"

namespace talvora {

// One message of a generation request.
class ChatRequest {
public:
    using IsDomainRecord = void;

    // The role text for messages written by the user. It is a plain constant, so the constructor
    // accepts other roles as well.
    static constexpr const char* userRole = "user";

    struct Changes {
        std::optional<std::string> role{};
        std::optional<std::string> content{};
    };

    ChatRequest(std::string role, std::string content);

    const std::string& role() const { return _role; }
    const std::string& content() const { return _content; }

    ChatRequest copyWith(const Changes& changes) const;

    static ChatRequest fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const ChatRequest&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        // Both keys are required, unlike the nullable members of a bot model.
        return table("ChatRequest", field<&ChatRequest::_role>("role", required),
                     field<&ChatRequest::_content>("content", required));
    }

private:
    // Reading starts from an empty message, which the private constructor keeps out of reach of
    // other code.
    friend struct fields::Access;
    ChatRequest() = default;

    std::string _role;
    std::string _content;
};

}  // namespace talvora
