/*
 * Feeds failures to FailureHandler and compares the captured log with the lines expected for each
 * kind. Some failures are made ready as exception pointers; where the origin matters, functions at
 * namespace scope really throw, so that frameOf can look for them in the logged trace. One test
 * goes the whole way from a detached task through the global handler to the log. The last two pin
 * the text of an HttpFailure and the log prefix.
 */
#include "core/failure_handler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/async.h"
#include "core/failure.h"
#include "core/logger.h"
#include "test_support.h"

namespace talvora {

// Outside the anonymous namespace so the trace can name it.
[[gnu::noinline]] void raisePlainFailureForTraceTest() { throw PlainFailure("boom"); }

// A foreign failure three calls below the task that reports it.
[[gnu::noinline]] void throwForeignFailureDeepInside() { throw std::runtime_error("deep"); }
// Without noinline the calls could be merged into their caller, and the trace would have no frame
// for them.
[[gnu::noinline]] void callsTheThrowerForTraceTest() {
    throwForeignFailureDeepInside();
    asm volatile("");  // keeps the call from becoming a tail jump
}
[[gnu::noinline]] void callsTwiceRemovedForTraceTest() {
    callsTheThrowerForTraceTest();
    asm volatile("");
}

namespace {

// Where in the trace the frame of `function` is, or npos. Windows traces name no frames of the
// program (DbgHelp reads no DWARF), so there a return address inside the function stands for
// its name; these functions are a few dozen bytes long.
std::size_t frameOf(const std::string& trace, const char* name, void (*function)()) {
#if defined(_WIN32)
    (void)name;
    // The trace gives return addresses, so the search compares numbers and not names.
    const auto start = reinterpret_cast<std::uintptr_t>(function);
    for (std::size_t at = trace.find("[0x"); at != std::string::npos;
         at = trace.find("[0x", at + 1)) {
        // Starting at at + 1 skips the bracket, so stoull sees the 0x prefix, which base 16
        // accepts, and stops at the first character that is no hex digit.
        const std::uintptr_t address = std::stoull(trace.substr(at + 1), nullptr, 16);
        // A return address follows a call and so is greater than the start. For a function at
        // 0x1000, addresses 0x1001 to 0x10ff count as inside.
        if (address > start && address < start + 256) return at;
    }
    return std::string::npos;
#else
    (void)function;
    // A missing name gives npos, the same answer as the address search.
    return trace.find(name);
#endif
}

// An empty finalUrl means that no redirect took place, so the request address is used for both.
// Without a status the failure carries a transport error instead, as when no response came.
HttpFailure http(std::optional<int> status, std::string requestUrl, std::string finalUrl = {}) {
    return HttpFailure({.method = "GET",
                        .requestUrl = requestUrl,
                        .finalUrl = finalUrl.empty() ? requestUrl : finalUrl,
                        .status = status,
                        .body = nullptr,
                        .transportError = status ? "" : "Connection refused"});
}

std::vector<std::string> handle(std::exception_ptr failure) {
    // Each call captures anew, so the returned lines belong to this failure alone.
    test::LogCapture log;
    FailureHandler("https://api.talvora.example/")(failure);
    return log.lines();
}

TEST(FailureHandler, LogsByKindOfFailure) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        std::vector<std::string> firstLines;  // then a stack trace when expectTrace
        bool expectTrace;
    };
    // The 403 rows fix how the host is compared: capitals still match, while the API host's name
    // inside another host's path does not. The 400 row expects the final address, ending in /b,
    // and not the requested one, ending in /a. The 500 and no-response rows expect an empty log.
    const Case cases[] = {
        {"403 on the API host",
         std::make_exception_ptr(http(403, "https://api.talvora.example/v1/quickResponseLists")),
         {"[assistant log] Authorization failed. Access token is broken"},
         true},
        {"403 elsewhere",
         std::make_exception_ptr(http(403, "https://other.example/x")),
         {"[assistant log] Others domain auth error"},
         true},
        {"403 on the API host in capitals",
         std::make_exception_ptr(http(403, "https://API.Talvora.EXAMPLE/v1/quickResponseLists")),
         {"[assistant log] Authorization failed. Access token is broken"},
         true},
        {"403 elsewhere naming the API host in its path",
         std::make_exception_ptr(http(403, "https://other.example/api.talvora.example/x")),
         {"[assistant log] Others domain auth error"},
         true},
        {"400 after a redirect",
         std::make_exception_ptr(
             http(400, "https://api.talvora.example/v1/a", "https://api.talvora.example/v1/b")),
         {"[assistant log] 400 error. Address https://api.talvora.example/v1/b"},
         false},
        {"500", std::make_exception_ptr(http(500, "https://api.talvora.example/v1/a")), {}, false},
        {"no response",
         std::make_exception_ptr(http(std::nullopt, "https://api.talvora.example/")),
         {},
         false},
        {"plain failure",
         std::make_exception_ptr(PlainFailure("write to auth box error")),
         {"[assistant log] write to auth box error"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = handle(c.failure);
        // The whole trace is one log entry, so a 403 gives 1 + 1 = 2 entries, the 400 gives 1 and
        // the 500 gives 0. The check must end the test on a mismatch, because the lines below
        // index into the list.
        ASSERT_EQ(lines.size(), c.firstLines.size() + (c.expectTrace ? 1 : 0));
        for (size_t i = 0; i < c.firstLines.size(); ++i) EXPECT_EQ(lines[i], c.firstLines[i]);
        if (c.expectTrace) {
            EXPECT_NE(lines.back().find("#0 "), std::string::npos) << lines.back();
        }
    }
}

TEST(FailureHandler, TraceOfAPlainFailureShowsWhereItWasRaised) {
    std::exception_ptr raised;
    try {
        // Thrown for real, unlike the pointers in the table, so that the named function is on the
        // stack when the failure is made.
        raisePlainFailureForTraceTest();
    } catch (...) {
        raised = std::current_exception();
    }
    const auto lines = handle(raised);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(frameOf(lines[1], "raisePlainFailureForTraceTest", raisePlainFailureForTraceTest),
              std::string::npos)
        << lines[1];
}

TEST(FailureHandler, AForeignFailureFromATaskIsLoggedWithTheStackWhereItWasThrown) {
    test::LogCapture log;
    setGlobalFailureHandler(FailureHandler("https://api.talvora.example/"));
    detach([]() -> QCoro::Task<void> {
        // Even a delay of zero suspends the task, so the throw happens when the loop resumes it
        // and not inside the call to detach.
        co_await delay{std::chrono::milliseconds(0)};
        callsTwiceRemovedForTraceTest();
    }());
    // Waits for both entries, the message and the trace, since they are read by index below.
    ASSERT_TRUE(test::spinUntil([&] { return log.lines().size() >= 2; }));
    setGlobalFailureHandler({});
    EXPECT_EQ(log.lines()[0], "[assistant log] deep");
    const std::string& trace = log.lines()[1];
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Ends the test here in sanitizer builds; the message has been checked by then, and only the
    // checks of the trace are left out.
    GTEST_SKIP() << "sanitizer runtimes own the throw; these builds trace from the handler";
#endif
    EXPECT_NE(trace.find("#0 "), std::string::npos) << trace;
    const auto thrower =
        frameOf(trace, "throwForeignFailureDeepInside", throwForeignFailureDeepInside);
    EXPECT_NE(thrower, std::string::npos) << trace;
    // The innermost frame comes first in the trace, so the thrower must stand before the function
    // two calls above it.
    EXPECT_LT(thrower,
              frameOf(trace, "callsTwiceRemovedForTraceTest", callsTwiceRemovedForTraceTest))
        << trace;
}

TEST(FailureHandler, HttpFailureTextNeverCarriesHeadersOrBodies) {
    HttpFailure failure({.method = "POST",
                         .requestUrl = "https://api.talvora.example/v1/tokens",
                         .finalUrl = "https://api.talvora.example/v1/tokens",
                         .status = 401,
                         .body = {{"error", {{"message", "Wrong password"}}}},
                         .transportError = {}});
    // The text is built from method, address and status. The service's own message, found under
    // error and message in the body, is available only through serviceMessage.
    EXPECT_EQ(std::string(failure.what()),
              "HTTP POST https://api.talvora.example/v1/tokens failed with status 401");
    EXPECT_EQ(failure.serviceMessage(), "Wrong password");
}

TEST(Logger, PrefixOnTheFirstLineOnly) {
    test::LogCapture log;
    printToLog("DB initialized");
    printToLog("first\nsecond");
    // A message with a line break stays one captured entry, so two calls give two lines and the
    // second keeps its break.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "[assistant log] DB initialized");
    EXPECT_EQ(log.lines()[1], "[assistant log] first\nsecond");
}

}  // namespace
}  // namespace talvora
