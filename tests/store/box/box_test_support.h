/*
 * Gives the store tests a sample record with its adapter, a throwaway directory and whole-file
 * byte access. The adapter writes a field count and then number and value pairs, and finds the
 * same two fields by number when reading. The directory lives exactly as long as its TempFolder,
 * so paths taken from it are useless once that object is gone.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/box/binary_reader.h"
#include "store/box/binary_writer.h"
#include "store/box/record_fields.h"
#include "store/box/type_adapter.h"

namespace talvora::box::test {

// A record shaped like the folder reference of the library, under its type id 3.
struct Folder {
    std::int64_t id = 0;
    std::string name;
    bool operator==(const Folder&) const = default;
};

class FolderAdapter : public TypeAdapter<Folder> {
public:
    int typeId() const override { return 3; }
    Folder readRecord(BinaryReader& reader) const override {
        RecordFields fields(reader, "Folder");
        return Folder{fields.integer(1), fields.text(2)};
    }
    void writeRecord(BinaryWriter& writer, const Folder& folder) const override {
        // The count must match the number and value pairs written below, since a reader relies on
        // it to know where the record ends.
        writer.writeByte(2);
        writer.writeByte(1);
        writer.writeInt(folder.id);
        writer.writeByte(2);
        writer.writeText(folder.name);
    }
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // A name nobody holds, taken by creating it: create_directory fails on an existing one.
        std::random_device seed;
        for (;;) {
            _path = std::filesystem::temp_directory_path() /
                    ("box-test-" + std::to_string(seed()) + std::to_string(seed()));
            // An existing directory gives false and another draw, while a real file system error
            // throws out of the constructor.
            if (std::filesystem::create_directory(_path)) break;
        }
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal instead of throwing, as an exception
        // leaving a destructor would end the test process.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

// A file that cannot be opened gives an empty vector, just like an empty file.
inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace talvora::box::test
