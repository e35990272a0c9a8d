#pragma once

// A record's fields, listed once: JSON key (also the name in the text form), field number in the
// box (0 where the box does not hold the field), the member, and how an absent or null value
// reads. A record lists them in `static constexpr auto describe()`; the walkers in
// described.h (JSON, text form, hash) and store/adapters/described_adapter.h (box) go through
// that table, so reading and writing cannot drift apart.
//
//   static constexpr auto describe() {
//       using namespace fields;
//       return table("Parent", field<&Parent::_id>("id", required, 1),
//                              field<&Parent::_name>("name", required, 2));
//   }

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "domain/common/immutable_list.h"
#include "domain/common/shared_value.h"

namespace talvora::fields {

// How an absent or null value reads.
struct Required {};  // raises
struct Optional {};  // the member is a std::optional and stays empty
template <typename V>
struct OrDefault {  // the member takes this value
    V value;
};
// JSON only, for rules of one record: read(object, key) gives the member's value.
template <typename F>
struct ReadWith {
    F read;
};
// JSON only: read(member or nullptr) or read(member or nullptr, key); enumerations read so.
template <typename F>
struct ReadPresent {
    F read;
};

inline constexpr Required required{};
inline constexpr Optional optional{};
template <typename V>
constexpr OrDefault<V> orDefault(V value) {
    return {value};
}
template <typename F>
constexpr ReadWith<F> readWith(F read) {
    return {read};
}
template <typename F>
constexpr ReadPresent<F> readPresent(F read) {
    return {read};
}

// What the walkers ask of a rule or a value type.
template <typename Rule>
inline constexpr bool kHasDefault = false;
template <typename V>
inline constexpr bool kHasDefault<OrDefault<V>> = true;
template <typename Rule>
inline constexpr bool kReadsWith = false;
template <typename F>
inline constexpr bool kReadsWith<ReadWith<F>> = true;
template <typename Rule>
inline constexpr bool kReadsPresent = false;
template <typename F>
inline constexpr bool kReadsPresent<ReadPresent<F>> = true;

template <typename T>
struct ListOf {
    static constexpr bool value = false;
};
template <typename T>
struct ListOf<ImmutableList<T>> {
    static constexpr bool value = true;
    using Element = T;
};

// For the static_assert of a branch no field may reach.
template <typename T>
inline constexpr bool kUnsupported = false;

// No special writer or text form: the value's own.
struct Plain {};

// Text-form projections of secrets.
inline const char* hidden(const std::string&) { return "<hidden>"; }
inline const char* hiddenUnlessEmpty(const std::string& secret) {
    return secret.empty() ? "" : "<hidden>";
}

// How a member holds its value: as is, or shared between copies.
template <typename M>
struct Stored {
    using Value = M;
    static const M& get(const M& member) { return member; }
    static void set(M& member, M value) { member = std::move(value); }
};
template <typename V>
struct Stored<SharedValue<V>> {
    using Value = V;
    static const V& get(const SharedValue<V>& member) { return member.get(); }
    static void set(SharedValue<V>& member, V value) { member = SharedValue<V>(std::move(value)); }
};

// Readers start from an empty record and set each field; records make their default constructor
// private and befriend this. A record whose copies share a part of their fields hands that part
// out through _part() and, while a reader fills a blank record, _mutablePart().
struct Access {
    template <typename T>
    static T blank() {
        return T();
    }
    template <typename Part, typename T>
    static const Part& part(const T& record) {
        if constexpr (std::is_same_v<Part, T>) return record;
        else return record._part();
    }
    template <typename Part, typename T>
    static Part& mutablePart(T& record) {
        if constexpr (std::is_same_v<Part, T>) return record;
        else return record._mutablePart();
    }
};

template <typename P>
struct MemberPointer;
template <typename T, typename M>
struct MemberPointer<M T::*> {
    using Record = T;
    using Member = M;
};

template <auto MemberPtr, typename Rule, typename Write = Plain, typename Show = Plain>
struct Field {
    using Record = typename MemberPointer<decltype(MemberPtr)>::Record;
    using Member = typename MemberPointer<decltype(MemberPtr)>::Member;
    using Value = typename Stored<Member>::Value;
    using RuleType = Rule;

    const char* name;
    Rule rule;
    int box = 0;
    // Written after the record's other box fields, where files on disk have it so.
    bool boxLast = false;
    // JSON: left out while it holds its default, so that a record without it keeps its form.
    bool omitDefault = false;
    Write write{};  // JSON writer of the value, where it is not the value's own
    Show show{};    // projection for the text form (secrets, date-times)

    // A reference to the member's value, or the value itself where the member keeps another form.
    // The member belongs to the record, or to the part of it that its copies share.
    template <typename Owner>
    decltype(auto) of(const Owner& owner) const {
        return Stored<Member>::get(Access::part<Record>(owner).*MemberPtr);
    }
    template <typename Owner>
    void set(Owner& owner, Value value) const {
        Stored<Member>::set(Access::mutablePart<Record>(owner).*MemberPtr, std::move(value));
    }

    constexpr Field inBoxLast() const {
        Field copy = *this;
        copy.boxLast = true;
        return copy;
    }
    constexpr Field omittedWhenDefault() const {
        Field copy = *this;
        copy.omitDefault = true;
        return copy;
    }
    template <typename W>
    constexpr Field<MemberPtr, Rule, W, Show> writtenAs(W writer) const {
        return {name, rule, box, boxLast, omitDefault, writer, show};
    }
    template <typename S>
    constexpr Field<MemberPtr, Rule, Write, S> shownAs(S projection) const {
        return {name, rule, box, boxLast, omitDefault, write, projection};
    }
};

template <auto MemberPtr, typename Rule>
constexpr Field<MemberPtr, Rule> field(const char* name, Rule rule, int box = 0) {
    return {name, rule, box};
}

template <typename... F>
struct Table {
    const char* name;
    std::tuple<F...> fields;
};

template <typename... F>
constexpr Table<F...> table(const char* name, F... fields) {
    return {name, std::tuple<F...>(fields...)};
}

template <typename T>
concept Described = requires { T::describe(); };

// Calls visit(field) for every field of T's table, in table order.
template <Described T, typename Visit>
void forEachField(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, T::describe().fields);
}


}  // namespace talvora::fields
