#pragma once

#include <string>

namespace talvora {

// The sign-in form's submission, with the flag "Remain in the system".
struct AuthLoginEvent {
    std::string email;
    std::string password;
    bool isDataSave = false;
};

}  // namespace talvora
