/*
 * Carries two pairs of total and done counts as a small value that is replaced rather than updated
 * in place. A caller starts from the zero default and derives each next state with copyWith. The
 * table in describe() serves the diagnostic text here, as the class has no JSON functions and no
 * hash.
 */
#pragma once

#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/record.h"

namespace talvora {

// Counters of the initial download: lists overall, and items of the list in progress.
class DownloadProgress {
public:
    using IsDomainRecord = void;

    struct Changes {
        std::optional<int> categoriesTotal{};
        std::optional<int> categoriesDone{};
        std::optional<int> quickResponsesTotal{};
        std::optional<int> quickResponsesDone{};
    };

    // All zeros: the start value and the value of a reset.
    DownloadProgress() = default;
    // All four parameters are plain ints, so a swapped pair compiles unnoticed; the order is total
    // before done, lists before items. The values are stored without range checks.
    DownloadProgress(int categoriesTotal, int categoriesDone, int quickResponsesTotal,
                     int quickResponsesDone);

    int categoriesTotal() const { return _categoriesTotal; }
    int categoriesDone() const { return _categoriesDone; }
    int quickResponsesTotal() const { return _quickResponsesTotal; }
    int quickResponsesDone() const { return _quickResponsesDone; }

    DownloadProgress copyWith(const Changes& changes) const;

    std::string toString() const;
    // Compares all four counters, so two progress values are equal only when nothing has moved
    // between them.
    bool operator==(const DownloadProgress&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        using T = DownloadProgress;
        return table("DownloadProgress", field<&T::_categoriesTotal>("categoriesTotal", required),
                     field<&T::_categoriesDone>("categoriesDone", required),
                     field<&T::_quickResponsesTotal>("quickResponsesTotal", required),
                     field<&T::_quickResponsesDone>("quickResponsesDone", required));
    }

private:
    int _categoriesTotal = 0;
    int _categoriesDone = 0;
    int _quickResponsesTotal = 0;
    int _quickResponsesDone = 0;
};

}  // namespace talvora
