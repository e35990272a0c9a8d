#include "domain/quick_responses/download_progress.h"

#include "domain/common/hash_builder.h"
#include "domain/common/text_form.h"

namespace talvora {

DownloadProgress::DownloadProgress(int categoriesTotal, int categoriesDone, int quickResponsesTotal,
                                   int quickResponsesDone)
    : _categoriesTotal(categoriesTotal),
      _categoriesDone(categoriesDone),
      _quickResponsesTotal(quickResponsesTotal),
      _quickResponsesDone(quickResponsesDone) {}

DownloadProgress DownloadProgress::copyWith(const Changes& changes) const {
    return DownloadProgress(changes.categoriesTotal.value_or(_categoriesTotal),
                            changes.categoriesDone.value_or(_categoriesDone),
                            changes.quickResponsesTotal.value_or(_quickResponsesTotal),
                            changes.quickResponsesDone.value_or(_quickResponsesDone));
}

std::size_t DownloadProgress::hash() const {
    return HashBuilder("DownloadProgress")
        .add(_categoriesTotal)
        .add(_categoriesDone)
        .add(_quickResponsesTotal)
        .add(_quickResponsesDone)
        .value();
}

std::string DownloadProgress::toString() const {
    return text_form::Builder("DownloadProgress")
        .field("categoriesTotal", _categoriesTotal)
        .field("categoriesDone", _categoriesDone)
        .field("quickResponsesTotal", _quickResponsesTotal)
        .field("quickResponsesDone", _quickResponsesDone)
        .str();
}

}  // namespace talvora
