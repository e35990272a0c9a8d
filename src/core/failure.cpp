#include "core/failure.h"

#include "core/stack_trace.h"

namespace talvora {

// Skips captureStackTrace and this constructor, both out of line. A derived constructor may be
// inlined or not, so it can show as the first frame; skipping it by count would drop the raiser.
Failure::Failure(const std::string& text)
    : std::runtime_error(text), _stackTrace(captureStackTrace(2)) {}

HttpFailure::HttpFailure(Details details)
    : Failure(describe(details)), _details(std::move(details)) {}

std::string HttpFailure::describe(const Details& details) {
    std::string text = "HTTP " + details.method + " " + details.requestUrl;
    if (details.status) {
        text += " failed with status " + std::to_string(*details.status);
    } else {
        text += " got no response";
        if (!details.transportError.empty()) text += " (" + details.transportError + ")";
    }
    return text;
}

std::optional<std::string> HttpFailure::serviceMessage() const {
    const auto& body = _details.body;
    if (!body.is_object()) return std::nullopt;
    const auto error = body.find("error");
    if (error == body.end() || !error->is_object()) return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string()) return std::nullopt;
    return message->get<std::string>();
}

}  // namespace talvora
