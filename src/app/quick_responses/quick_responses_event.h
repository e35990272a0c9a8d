#pragma once

#include <string>

namespace talvora {

// Loads the library: from the local store, else by downloading it.
struct QuickResponsesInitialLoadingEvent {};

// The search field's text changed.
struct QuickResponsesSearchEvent {
    std::string query;
};

// Clears the library and its stored copy, then loads it anew.
struct QuickResponseUpdateEvent {};

}  // namespace talvora
