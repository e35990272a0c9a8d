#pragma once

// What every value record of the domain shares: stream output (for diagnostics and test
// messages) through its toString(), and std::hash through its hash() where it has one.

#include <concepts>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace talvora {

template <typename T>
concept DomainRecord = requires(const T& record) {
    typename T::IsDomainRecord;
    { record.toString() } -> std::convertible_to<std::string>;
};

template <DomainRecord T>
std::ostream& operator<<(std::ostream& out, const T& record) {
    return out << record.toString();
}

}  // namespace talvora

namespace std {
template <talvora::DomainRecord T>
requires requires(const T& record) {
    { record.hash() } -> std::convertible_to<std::size_t>;
}
struct hash<T> {
    std::size_t operator()(const T& record) const { return record.hash(); }
};
}  // namespace std
