#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <thread>

#include "HostFixture.h"
#include "content/DocStore.h"
#include "content/LocalScheme.h"
#include "core/ThreadCheck.h"
#include "fakes/FakeSchemeTask.h"

namespace vx::test {
namespace {

// What an entry point is called on.
struct Reach {
    AppContext& context;
    WebViewController& host;
};

struct EntryPoint {
    // The function as the abort names it.
    const char* function;
    void (*call)(Reach&);
};

void PrintTo(const EntryPoint& entry, std::ostream* out) {
    *out << entry.function;
}

const EntryPoint kEntryPoints[] = {
    {"WebViewController::loadPage", [](Reach& r) { r.host.loadPage("doc/index.html"); }},
    {"WebViewController::runScript", [](Reach& r) { r.host.runScript("1"); }},
    {"WebViewController::openIncoming", [](Reach& r) { r.host.openIncoming({}); }},
    {"LocalScheme::start",
     [](Reach& r) {
         r.host.scheme()->start(std::make_shared<FakeSchemeTask>("vxoffice://app/index.html"));
     }},
    {"DocStore::seedSamplesIfNeeded", [](Reach& r) { r.host.store()->seedSamplesIfNeeded(); }},
    {"DocStore::handle",
     [](Reach& r) { r.host.store()->handle(Json::object(), std::nullopt, {}); }},
    {"ControllerRegistry::snapshot", [](Reach& r) { r.context.controllers.snapshot(); }},
};

class MainThreadEntryTest : public HostFixture, public ::testing::WithParamInterface<EntryPoint> {
protected:
    // The call starts a thread, so the child starts afresh rather than forking this one.
    MainThreadEntryTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(MainThreadEntryTest, ACallFromAnotherThreadAbortsNamingTheFunction) {
    if (!kThreadChecks) GTEST_SKIP() << "this build leaves the thread checks out";
    auto host = shownController();
    Reach reach{context_, *host};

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
                             name.replace(name.find("::"), 2, "_");
                             return name;
                         });

}  // namespace
}  // namespace vx::test
