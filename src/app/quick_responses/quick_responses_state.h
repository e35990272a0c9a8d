#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/state_kinds.h"
#include "domain/quick_responses/download_progress.h"
#include "domain/quick_responses/quick_response_detailed_data.h"
#include "services/library/download_failure.h"

namespace talvora {

// What the quick-responses screen shows.
class QuickResponsesState : public StateKinds<QuickResponsesState> {};

using QuickResponsesStatePtr = QuickResponsesState::Ptr;

// Nothing loaded yet.
class QuickResponsesIdleState final : public QuickResponsesState {
public:
    std::string toString() const override { return "QuickResponsesIdleState()"; }
};

// A reload has cleared the library; a new loading follows.
class QuickResponsesInitialLoadingState final : public QuickResponsesState {
public:
    std::string toString() const override { return "QuickResponsesInitialLoadingState()"; }
};

// A download is running.
class QuickResponsesDownloadProgressState final : public QuickResponsesState {
public:
    explicit QuickResponsesDownloadProgressState(DownloadProgress progress) : _progress(progress) {}
    const DownloadProgress& progress() const { return _progress; }
    std::string toString() const override {
        return "QuickResponsesDownloadProgressState(progress: " + _progress.toString() + ")";
    }

private:
    DownloadProgress _progress;
};

// A download failed with nothing to show instead; the splash says why and offers to try again.
class QuickResponsesDownloadFailedState final : public QuickResponsesState {
public:
    explicit QuickResponsesDownloadFailedState(DownloadFailureReason reason) : _reason(reason) {}
    const DownloadFailureReason& reason() const { return _reason; }
    std::string toString() const override { return "QuickResponsesDownloadFailedState()"; }

private:
    DownloadFailureReason _reason;
};

// Show the tree.
class QuickResponsesTreeState final : public QuickResponsesState {
public:
    std::string toString() const override { return "QuickResponsesTreeState()"; }
};

// Show these search results.
class QuickResponsesSearchState final : public QuickResponsesState {
public:
    explicit QuickResponsesSearchState(std::vector<QuickResponseDetailedData> results,
                                       std::string query = {})
        : _results(std::move(results)), _query(std::move(query)) {}
    const std::vector<QuickResponseDetailedData>& results() const { return _results; }
    // What was searched for, as typed.
    const std::string& query() const { return _query; }
    std::string toString() const override {
        return "QuickResponsesSearchState(results: " + std::to_string(_results.size()) + ")";
    }

private:
    std::vector<QuickResponseDetailedData> _results;
    std::string _query;
};

}  // namespace talvora
