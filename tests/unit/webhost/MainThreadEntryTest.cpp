/*
 * Checks that each listed web host entry point aborts the process when it is called from a thread
 * other than the main one, and that the abort message names the function. A table pairs each
 * function's name with a lambda that calls it through a Reach, which holds the fixture's context
 * and a shown controller. The parameterized test runs each lambda on a worker thread inside a
 * death test. Builds without thread checks skip the test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <thread>

#include "ControllerFixture.h"
#include "content/DocStore.h"
#include "content/LocalScheme.h"
#include "core/ThreadCheck.h"
#include "fakes/FakeSchemeTask.h"

namespace vx::test {
namespace {

// What an entry point is called on.
struct Reach {
    // References, so a Reach must not outlive the fixture's context or the controller it was built
    // from.
    AppContext& context;
    WebViewController& controller;
};

struct EntryPoint {
    // The function as the abort names it.
    const char* function;
    // A plain function pointer, which is why every lambda in the table captures nothing and
    // reaches its target only through the Reach.
    void (*call)(Reach&);
};

void PrintTo(const EntryPoint& entry, std::ostream* out) {
    *out << entry.function;
}

// Each name must contain "::", because the instantiation below turns it into the test name.
const EntryPoint kEntryPoints[] = {
    {"WebViewController::loadPage", [](Reach& r) { r.controller.loadPage("doc/index.html"); }},
    {"WebViewController::runScript", [](Reach& r) { r.controller.runScript("1"); }},
    {"WebViewController::callWindowFunction",
     [](Reach& r) { r.controller.callWindowFunction("vxOrbOpenSettings", Json::object()); }},
    {"WebViewController::openIncoming", [](Reach& r) { r.controller.openIncoming({}); }},
    {"LocalScheme::start",
     [](Reach& r) {
         r.controller.scheme()->start(
             std::make_shared<FakeSchemeTask>("vxoffice://app/index.html"));
     }},
    {"DocStore::seedSamplesIfNeeded",
     [](Reach& r) { r.controller.store()->seedSamplesIfNeeded(); }},
    {"DocStore::handle",
     [](Reach& r) { r.controller.store()->handle(Json::object(), std::nullopt, {}); }},
    {"ControllerRegistry::snapshot", [](Reach& r) { r.context.controllers.snapshot(); }},
};

class MainThreadEntryTest : public ControllerFixture,
                            public ::testing::WithParamInterface<EntryPoint> {
protected:
    // The call starts a thread, so the child starts afresh rather than forking this one.
    MainThreadEntryTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(MainThreadEntryTest, ACallFromAnotherThreadAbortsNamingTheFunction) {
    if (!kThreadChecks) GTEST_SKIP() << "this build leaves the thread checks out";
    auto controller = shownController();
    // Built on the main thread before the death test, so only the call itself runs on the worker.
    Reach reach{context_, *controller};

    EXPECT_DEATH(
        {
            std::thread worker([&] { GetParam().call(reach); });
            worker.join();
        },
        std::string(GetParam().function) + ".*called off the main thread");
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, MainThreadEntryTest, ::testing::ValuesIn(kEntryPoints),
                         [](const auto& info) {
                             std::string name = info.param.function;
                             // Test names may hold only letters, digits and underscores, so
                             // "DocStore::handle" becomes "DocStore_handle"; a name without "::"
                             // makes find return npos and replace throw.
                             name.replace(name.find("::"), 2, "_");
                             return name;
                         });

}  // namespace
}  // namespace vx::test
