#pragma once

#include "library_store.h"

#include <string>
#include <vector>

namespace talvora::devserver {

// Builds a deterministic, useful answer for a prompt: the best-matching responses of the
// operator's library, quoted after a short lead-in.
class AnswerComposer {
public:
    static std::string compose(const std::string& prompt, const std::vector<LibraryList>& library,
                               const std::string& modelName);
};

}  // namespace talvora::devserver
