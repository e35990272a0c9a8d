#pragma once

#include <vector>

#include "stub_library.h"

namespace talvora::test {

// A library that is never cached and whose download reports one fixed progress.
class FakeLibrary final : public StubLibrary {
public:
    int loadings = 0;  // initial loadings requested (each first tries the local stores)
    DownloadProgress reported{10, 3, 120, 40};

    QCoro::Task<void> init(ProgressCallback onProgress) override {
        onProgress(reported);
        co_return;
    }
    QCoro::Task<bool> initFromLocalStorage() override {
        ++loadings;
        co_return false;
    }
    std::vector<bool> clears;  // isUpdate of each clearing

    QCoro::Task<void> clear(bool isUpdate) override {
        clears.push_back(isUpdate);
        co_return;
    }
};

}  // namespace talvora::test
