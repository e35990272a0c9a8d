/*
 * Builds the fixed accounts, licences and AI models that the dev server works with. seedAccounts
 * hands three accounts to the registry, and botModels answers separately from literals of its own.
 * The two are tied only by user id and licence number, so a licence renumbered in one must be
 * renumbered in the other. Emails and the shared password come from the options; the rest is
 * constant.
 */
#include "demo_accounts.h"

namespace talvora::devserver {

using json = nlohmann::ordered_json;

namespace {

json model(const char* id, const char* name, const char* description, bool isDefault, double temperature,
           int maxLength) {
    return json{{"id", id},
                {"baseModel", "talvora-base-2"},
                {"temperature", temperature},
                {"topP", 1.0},
                {"presencePenalty", 0.0},
                {"frequencyPenalty", 0.5},
                {"maxLength", maxLength},
                {"defaultModel", isDefault},
                {"stopSequences", nullptr},
                {"modelName", name},
                {"modelDescription", description},
                {"language", "en"},
                {"trainingStatus", "ready"}};
}

// The status id is the remainder of the licence id by 7: 301 gives 0, 302 gives 1, and both 303
// and 401 give 2. Since those last two have different codes, the id does not identify the code.
json license(qint64 id, const char* name, const char* status, json apps) {
    return json{{"licenseId", id},
                {"licenseTo", 1893456000},
                {"licenseName", name},
                {"meOwner", true},
                {"status", {{"id", id % 7}, {"code", status}}},
                {"app", std::move(apps)}};
}

}  // namespace

void seedAccounts(AccountRegistry& accounts, const ServerOptions& options) {
    Account demo;
    demo.userId = kDemoUserId;
    demo.email = options.demoEmail;
    demo.password = options.demoPassword;
    demo.admin = true;
    demo.companyId = 77;
    // The order matters: realtime events take their licence from the first entry, which makes it
    // 301 for this account. The last entry holds null in every field but its id.
    demo.licenses = json::array({
        license(301, "Talvora Sales", "paid",
                json::array({{{"name", "Web chat"}, {"type", "webchat"}}, {{"name", "Sales assistant"}, {"type", "zelko"}}})),
        license(302, "Talvora Support", "run",
                json::array({{{"name", "CRM"}, {"type", "amo"}}, {{"name", "Support bot"}, {"type", "zelko"}}})),
        license(303, "Talvora Booking", "success",
                json::array({{{"name", "Booking"}, {"type", "yclients"}}, {{"name", "Portal"}, {"type", "bitrix"}}})),
        json{{"licenseId", 304}, {"licenseTo", nullptr}, {"licenseName", nullptr}, {"meOwner", nullptr},
             {"status", nullptr}, {"app", nullptr}},
    });
    accounts.add(demo);

    // No licences are set here, so the registry receives whatever Account starts with.
    Account suspended;
    suspended.userId = kSuspendedUserId;
    suspended.email = options.suspendedEmail;
    suspended.password = options.demoPassword;
    suspended.suspended = true;
    suspended.companyId = 77;
    accounts.add(suspended);

    Account second;
    second.userId = kSecondUserId;
    second.email = options.secondEmail;
    second.password = options.demoPassword;
    second.companyId = 91;
    second.licenses = json::array({license(401, "Front desk", "paid",
                                           json::array({{{"name", "Mobile app"}, {"type", "mobileapp"}}}))});
    accounts.add(second);
}

// Null and an empty array are different answers: 301 gives two models, 302 a bot with no models,
// and any other licence null. The user is checked first, so another account gets null even for
// 301.
json botModels(const Account& account, qint64 licenseId) {
    if (account.userId != kDemoUserId) return nullptr;
    if (licenseId == 301) {
        // The default model is listed second on purpose: the assistant must put it first.
        return json::array({model("talvora-lite", "Talvora Lite", "Fast answers for simple questions", false, 0.7, 512),
                            model("talvora-pro", "Talvora Pro", "Careful answers built from your library", true, 0.3,
                                  2048)});
    }
    if (licenseId == 302) return json::array();
    return nullptr;
}

}  // namespace talvora::devserver
