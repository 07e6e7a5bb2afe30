#include "webhost/PageServices.h"

#include <utility>

#include "webhost/WebViewController.h"

namespace vx {

void answerUnknownCall(BridgeCall call) {
    call.reply.error(WebViewController::kUnknownCallError + call.op);
}

PageServices::PageServices()
    : share(answerUnknownCall),
      save(answerUnknownCall),
      slidesPdf(answerUnknownCall),
      printPdf(
          [](std::string, std::string, BridgeCall call) { answerUnknownCall(std::move(call)); }),
      printLayout([](std::string, Json, BridgeCall call) { answerUnknownCall(std::move(call)); }),
      printPage([](std::string, std::optional<Json>, std::optional<Json>, BridgeCall call) {
          answerUnknownCall(std::move(call));
      }),
      orb(answerUnknownCall),
      video(answerUnknownCall),
      files(answerUnknownCall),
      downloads([](std::string, BridgeCall call) { answerUnknownCall(std::move(call)); }),
      webBlocks(answerUnknownCall),
      audience(answerUnknownCall),
      checkForUpdate([](std::string, BridgeCall call) { answerUnknownCall(std::move(call)); }) {}

}  // namespace vx
