/*
 * Runs fuzzer JSON through the push event readers, either as a bare event or metadata record or as
 * an event wrapped in PusherEventData. Bare ones go through fuzz::roundTrip, wrapped ones through
 * readEventData.
 */
#include "domain/push/pusher_event_data.h"
#include "fuzz_support.h"

using namespace talvora;

namespace {

// Unlike fuzz::roundTrip, this compares the single events inside the wrapper, not the wrapper
// itself: an event written out and read again must equal the one first read.
template <typename Event>
void readEventData(const nlohmann::json& json) {
    try {
        const auto data = PusherEventData<Event>::fromJson(json);
        for (const auto& event : data.payload().data()) {
            if (!(Event::fromJson(nlohmann::json::parse(event.toJson().dump())) == event))
                std::abort();
        }
        (void)data.payload().meta().toString();
    } catch (const JsonFieldError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::split(data, size);
    if (!input.valid) return 0;
    switch (input.selector % 5) {
        case 0:
            readEventData<QuickResponseListEvent>(input.json);
            break;
        case 1:
            readEventData<QuickResponseEvent>(input.json);
            break;
        case 2:
            fuzz::roundTrip<PusherEventMetaData>(input.json);
            break;
        case 3:
            fuzz::roundTrip<QuickResponseListEvent>(input.json);
            break;
        default:
            fuzz::roundTrip<QuickResponseEvent>(input.json);
            break;
    }
    return 0;
}
