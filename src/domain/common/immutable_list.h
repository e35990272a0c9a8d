#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace talvora {

// A read-only sequence shared between copies. Records hand their lists out as this, so copying a
// record never copies its items and nobody can change a list after the record is built.
// Equality is element by element, in order; the same storage compares equal at once.
template <typename T>
class ImmutableList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    ImmutableList() : _items(std::make_shared<const std::vector<T>>()) {}
    ImmutableList(std::vector<T> items)  // NOLINT(google-explicit-constructor)
        : _items(std::make_shared<const std::vector<T>>(std::move(items))) {}
    ImmutableList(std::initializer_list<T> items)
        : _items(std::make_shared<const std::vector<T>>(items)) {}

    const std::vector<T>& items() const { return *_items; }
    std::size_t size() const { return _items->size(); }
    bool empty() const { return _items->empty(); }
    const T& operator[](std::size_t index) const { return (*_items)[index]; }
    const T& front() const { return _items->front(); }
    const T& back() const { return _items->back(); }
    const_iterator begin() const { return _items->begin(); }
    const_iterator end() const { return _items->end(); }

    // A new list; this one stays as it is.
    std::vector<T> toVector() const { return *_items; }

    bool sharesStorageWith(const ImmutableList& other) const { return _items == other._items; }

    friend bool operator==(const ImmutableList& a, const ImmutableList& b) {
        return a._items == b._items || *a._items == *b._items;
    }

private:
    std::shared_ptr<const std::vector<T>> _items;
};

}  // namespace talvora
