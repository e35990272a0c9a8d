/*
 * Drives the JSON readers of seven records from the AI, sign-in and settings domains with fuzzer
 * bytes. The first byte picks the record; the remaining text, once it parses as JSON, goes through
 * fuzz::roundTrip, which aborts when the record read back differs.
 */
#include "domain/ai/bot_model.h"
#include "domain/ai/chat_request.h"
#include "domain/ai/generate_message_request.h"
#include "domain/ai/license_data.h"
#include "domain/auth/auth_request.h"
#include "domain/auth/auth_response_data.h"
#include "domain/settings/settings.h"
#include "fuzz_support.h"

using namespace talvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::split(data, size);
    if (!input.valid) return 0;
    // The remainder maps any byte to a record: selector 9 gives 9 % 7 = 2, LicenseData.
    switch (input.selector % 7) {
        case 0:
            fuzz::roundTrip<AuthResponseData>(input.json);
            break;
        case 1:
            fuzz::roundTrip<AuthRequest>(input.json);
            break;
        case 2:
            fuzz::roundTrip<LicenseData>(input.json);
            break;
        case 3:
            fuzz::roundTrip<BotModel>(input.json);
            break;
        case 4:
            fuzz::roundTrip<ChatRequest>(input.json);
            break;
        case 5:
            fuzz::roundTrip<GenerateMessageRequest>(input.json);
            break;
        default:
            fuzz::roundTrip<Settings>(input.json);
            break;
    }
    return 0;
}
