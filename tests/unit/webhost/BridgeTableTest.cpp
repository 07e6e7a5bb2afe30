/*
 * Checks the bridge's route table: its op order, where each op is routed, the version op, and what
 * service ops answer when no service is set. In BridgeRouteTest every fake service replies with
 * its own name, so each row's expected value shows which service the op reached. Ops handled
 * without a service answer fixed values instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "Version.h"
#include "webhost/PageBridge.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;

// Collects the op names in the table's own order.
std::vector<std::string> routeNames() {
    std::vector<std::string> names;
    for (const auto& route : PageBridge::routes()) names.emplace_back(route.op);
    return names;
}

TEST(BridgeTable, ComparesTheOpsInTheirTestOrder) {
    // ElementsAre demands exactly these 25 ops in exactly this order, so adding, removing or
    // reordering a route fails here.
    EXPECT_THAT(routeNames(),
                ElementsAre("db", "share", "save", "pdf", "printPdf", "print", "statusBar",
                            "immersive", "openUrl", "pendingFiles", "clearPending", "nextPending",
                            "pickFile", "caps", "orb", "video", "files", "web", "docOpen",
                            "focusDoc", "openWindow", "audience", "update", "version",
                            "fileDrag"));
}

// Every service answers with its own name, so each row shows where it went.
class BridgeRouteTest : public BridgeFixture,
                        public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
protected:
    BridgeRouteTest() {
        auto& services = context_.pageServices;
        // Each service made here replies with the given literal; the pointer refers to a string
        // literal, so copying it into the lambda stays valid.
        auto answerAs = [](const char* name) {
            return [name](BridgeCall call) { call.reply.value(name); };
        };
        services.share = answerAs("share");
        services.save = answerAs("save");
        services.slidesPdf = answerAs("slidesPdf");
        // Services that take extra arguments ignore them and answer only with their name.
        services.printPdf = [](std::string, std::string, BridgeCall call) {
            call.reply.value("printPdf");
        };
        services.printLayout = [](std::string, Json, BridgeCall call) {
            call.reply.value("printLayout");
        };
        services.printPage = [](std::string, std::optional<Json>, std::optional<Json>,
                                BridgeCall call) { call.reply.value("printPage"); };
        services.orb = answerAs("orb");
        services.video = answerAs("video");
        services.files = answerAs("files");
        services.downloads = [](std::string, BridgeCall call) { call.reply.value("downloads"); };
        services.webBlocks = answerAs("webBlocks");
        services.audience = answerAs("audience");
        services.checkForUpdate = [](std::string, BridgeCall call) {
            call.reply.value("checkForUpdate");
        };
    }
};

TEST_P(BridgeRouteTest, ReachesTheRowsServer) {
    auto answer = send(Json::parse(GetParam().first));

    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->error, std::nullopt) << GetParam().first;
    EXPECT_EQ(answer->value, Json::parse(GetParam().second)) << GetParam().first;
}

// Some ops reach a service other than their own name: pdf reaches slidesPdf, and print reaches
// printPage, or printLayout when a layout is sent. files with act keepDownload reaches downloads,
// while update with act install answers {"ok":true} instead of reaching checkForUpdate. Ops
// without a service answer fixed values: "ok", "[]" for pendingFiles, 0 for clearPending and "no"
// for focusDoc.
INSTANTIATE_TEST_SUITE_P(
    Rows, BridgeRouteTest,
    ::testing::Values(
        std::pair{R"({"op":"share"})", R"("share")"}, std::pair{R"({"op":"save"})", R"("save")"},
        std::pair{R"({"op":"pdf"})", R"("slidesPdf")"},
        std::pair{R"({"op":"printPdf","b64":"JVBERi0="})", R"("printPdf")"},
        std::pair{R"({"op":"print"})", R"("printPage")"},
        std::pair{R"({"op":"print","layout":{}})", R"("printLayout")"},
        std::pair{R"({"op":"statusBar"})", R"("ok")"},
        std::pair{R"({"op":"immersive"})", R"("ok")"}, std::pair{R"({"op":"openUrl"})", R"("ok")"},
        std::pair{R"({"op":"fileDrag"})", R"("ok")"},
        std::pair{R"({"op":"pendingFiles"})", R"("[]")"},
        std::pair{R"({"op":"clearPending"})", "0"}, std::pair{R"({"op":"nextPending"})", R"("ok")"},
        std::pair{R"({"op":"pickFile"})", R"("ok")"},
        std::pair{R"({"op":"caps"})",
                  R"({"multiWindow":true,"orb":true,"video":true,"browser":true})"},
        std::pair{R"({"op":"orb"})", R"("orb")"}, std::pair{R"({"op":"video"})", R"("video")"},
        std::pair{R"({"op":"files"})", R"("files")"},
        std::pair{R"({"op":"files","act":"keepDownload"})", R"("downloads")"},
        std::pair{R"({"op":"web"})", R"("webBlocks")"}, std::pair{R"({"op":"docOpen"})", R"("ok")"},
        std::pair{R"({"op":"focusDoc"})", R"("no")"},
        std::pair{R"({"op":"openWindow"})", R"("ok")"},
        std::pair{R"({"op":"audience"})", R"("audience")"},
        std::pair{R"({"op":"update"})", R"("checkForUpdate")"},
        std::pair{R"({"op":"update","act":"install"})", R"({"ok":true})"}));

class VersionTest : public BridgeFixture {};

TEST_F(VersionTest, IsTheProgramsVersionText) {
    auto answer = send(Json{{"op", "version"}});

    // The answer is the compiled-in kVersion, and the next check makes sure that text is not
    // empty.
    EXPECT_EQ(answer->value, Json(kVersion));
    EXPECT_FALSE(std::string(kVersion).empty());
}

// Until their services exist, their ops answer as unknown calls, with the op as sent.
class StandInServiceTest : public BridgeFixture,
                           public ::testing::WithParamInterface<const char*> {};

// BridgeFixture leaves pageServices unset, so each service op listed here must fail with the op
// name as sent. Only the op is echoed, never its extra fields.
TEST_P(StandInServiceTest, AnswersUnknownCallWithTheOp) {
    auto body = Json::parse(GetParam());

    auto answer = send(body);

    EXPECT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->value, std::nullopt);
    EXPECT_EQ(answer->error, "Unknown call: " + body["op"].get<std::string>()) << GetParam();
}

// update with act check is listed here because it needs checkForUpdate, while act install answers
// without a service in the route table.
INSTANTIATE_TEST_SUITE_P(Ops, StandInServiceTest,
                         ::testing::Values(R"({"op":"share"})", R"({"op":"save"})",
                                           R"({"op":"pdf"})", R"({"op":"printPdf","b64":""})",
                                           R"({"op":"print"})", R"({"op":"print","layout":{}})",
                                           R"({"op":"orb"})", R"({"op":"video"})",
                                           R"({"op":"files"})",
                                           R"({"op":"files","act":"listDownload"})",
                                           R"({"op":"web"})", R"({"op":"audience"})",
                                           R"({"op":"update","act":"check"})"));

}  // namespace
}  // namespace vx::test
