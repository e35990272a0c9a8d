/*
 * Builds by hand the bytes of a box frame, with length, key, value and checksum in that order, for
 * feeding a box a value it cannot decode.
 */
#include "store/store_test_support.h"

#include <zlib.h>

namespace talvora::test {

std::vector<std::uint8_t> undecodableFrame(const box::BoxKey& key) {
    std::vector<std::uint8_t> frame = {0, 0, 0, 0};
    if (const auto* number = std::get_if<std::uint32_t>(&key)) {
        frame.push_back(0);
        for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(*number >> (8 * i)));
    } else {
        const auto& text = std::get<std::string>(key);
        frame.push_back(1);
        frame.push_back(static_cast<std::uint8_t>(text.size()));
        frame.insert(frame.end(), text.begin(), text.end());
    }
    frame.insert(frame.end(), {32 + 200, 0});  // type id 200, no fields
    // The length counts the whole frame, the four checksum bytes to come included: a number key
    // gives 11 bytes here, so 15 is stored. It is filled in before the checksum, which covers it.
    const auto length = static_cast<std::uint32_t>(frame.size() + 4);
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(length >> (8 * i));
    const auto crc = crc32(0, frame.data(), static_cast<uInt>(frame.size()));
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return frame;
}

}  // namespace talvora::test
