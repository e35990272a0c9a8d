// Opens a box whose data file holds arbitrary bytes, with the program's record adapters
// registered: opening must either succeed (cutting a damaged tail) or fail with BoxError, and a
// box that opened must take a write and open again with the same content.
//
// The first input byte picks the form: odd, the rest is the file as it is; even, the rest is a
// sequence of frame bodies (a 2-byte length, then the key type, key and value) that get their
// length and a right checksum, so the fuzzer reaches the value decoding behind the checksum.
// Files go to /dev/shm where it exists: waiting for a disk on every run would starve the fuzzer.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "store/adapters/auth_data_adapter.h"
#include "store/adapters/auth_fields_data_adapter.h"
#include "store/adapters/parent_data_adapter.h"
#include "store/adapters/quick_response_detailed_data_adapter.h"
#include "store/adapters/quick_responses_tree_data_adapter.h"
#include "store/box/box_error.h"
#include "store/box/box_store.h"

namespace {

using talvora::box::BoxStore;

BoxStore& store() {
    static BoxStore* boxes = [] {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "fuzz-box-XXXXXX").string();
        auto* created = new BoxStore();
        created->init(mkdtemp(pattern.data()));
        created->setMessageSink([](const std::string&) {});
        created->registerAdapter(std::make_shared<talvora::AuthDataAdapter>());
        created->registerAdapter(std::make_shared<talvora::AuthFieldsDataAdapter>());
        created->registerAdapter(std::make_shared<talvora::ParentDataAdapter>());
        created->registerAdapter(std::make_shared<talvora::QuickResponseDetailedDataAdapter>());
        created->registerAdapter(std::make_shared<talvora::QuickResponsesTreeDataAdapter>());
        return created;
    }();
    return *boxes;
}

void putUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> framed(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file;
    std::size_t at = 0;
    while (at + 2 <= size) {
        std::size_t length = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
        at += 2;
        length = std::min(length, size - at);
        const std::size_t start = file.size();
        putUint32(file, static_cast<std::uint32_t>(length + 8));
        file.insert(file.end(), data + at, data + at + length);
        putUint32(file, static_cast<std::uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(length + 4))));
        at += length;
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BoxStore& boxes = store();
    const auto files = boxes.filesFor("fuzz");
    {
        std::ofstream out(files.data, std::ios::binary | std::ios::trunc);
        const std::vector<std::uint8_t> file =
            size > 0 && data[0] % 2 == 0 ? framed(data + 1, size - 1)
                                         : std::vector<std::uint8_t>(data + (size > 0), data + size);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    try {
        auto& box = boxes.openBox("fuzz");
        const auto keys = box.keys();
        const auto length = box.length();
        box.put(std::string("after"), talvora::box::Value("written after opening"));
        boxes.closeBox("fuzz");
        auto& again = boxes.openBox("fuzz");
        const bool hadAfter = std::find(keys.begin(), keys.end(),
                                        talvora::box::BoxKey(std::string("after"))) != keys.end();
        if (again.length() != length + (hadAfter ? 0 : 1)) abort();
        if (again.get(std::string("after")) == nullptr) abort();
    } catch (const talvora::box::BoxError&) {
        // Undecodable or unusable input is refused; that is the expected way to fail.
    }
    boxes.deleteBoxFromDisk("fuzz");
    return 0;
}
