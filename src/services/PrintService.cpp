/*
 * Runs the page bridge's three print requests: a PDF from the page, slices of the page's own
 * layout, or the engine's layout of the live page. Each request goes through the print panel and
 * ends in one answer. The service owns a shared State that every callback holds only weakly, so
 * work that finishes after the service is destroyed finds it gone and stops. State queues jobs so
 * that only one panel is up at a time: a PanelTurn travels with a job from its panel to its
 * print's answer, and releasing it starts the next waiting job. State also remembers, per window,
 * the paper the latest print wanted; the panel's paper chooser and printPaperSize both read it.
 */
#include "services/PrintService.h"

#include <deque>
#include <functional>
#include <map>
#include <utility>

#include "core/ThreadCheck.h"
#include "platform/Platform.h"
#include "services/PrintGeometry.h"
#include "services/SlidesPdf.h"
#include "webhost/PageServices.h"
#include "webhost/SafeFileName.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

using SharedReply = std::shared_ptr<Reply>;
using WeakController = std::weak_ptr<WebViewController>;

// Print to File's name when the title leaves nothing of one.
constexpr std::string_view kUntitledFileName = "Document";

}  // namespace

// Holds the print panel for one job, from showing the panel until the job's answer; the next job
// waiting gets the panel once this goes.
class PanelTurn {
public:
    explicit PanelTurn(std::weak_ptr<PrintService::State> state) : state_(std::move(state)) {}
    ~PanelTurn();
    PanelTurn(const PanelTurn&) = delete;
    PanelTurn& operator=(const PanelTurn&) = delete;

private:
    // Weak, so a turn that outlives the service does not keep its State alive.
    std::weak_ptr<PrintService::State> state_;
};

using Accepted =
    std::function<void(std::shared_ptr<PrintJobSetup> setup, std::shared_ptr<PanelTurn> turn)>;

struct PrintService::State : std::enable_shared_from_this<State> {
    State(Platform& platform, std::shared_ptr<Printing> printing, std::shared_ptr<PdfEngine> pdf)
        : platform(platform), printing(std::move(printing)), pdf(std::move(pdf)) {}

    Platform& platform;
    const std::shared_ptr<Printing> printing;
    const std::shared_ptr<PdfEngine> pdf;
    // Keyed by weak pointers under owner_less, so an entry stays correctly ordered after its
    // window closes; setPaper sweeps those expired entries.
    std::map<std::weak_ptr<const WebViewController>, Size, std::owner_less<>> papers;
    // Jobs waiting for the panel, oldest first. panelTaken is true from the start of one job's
    // turn until its PanelTurn is released and the posted turnEnded runs.
    std::deque<std::function<void(std::shared_ptr<PanelTurn>)>> waiting;
    bool panelTaken = false;

    Size paperFor(const std::weak_ptr<const WebViewController>& controller) const {
        const auto found = papers.find(controller);
        return found == papers.end() ? kDefaultPaperSize : found->second;
    }

    void setPaper(const WeakController& controller, Size paper) {
        std::erase_if(papers, [](const auto& entry) { return entry.first.expired(); });
        papers[controller] = paper;
    }

    void takeTurn(std::function<void(std::shared_ptr<PanelTurn>)> work) {
        waiting.push_back(std::move(work));
        // While a turn is out, the job only waits; turnEnded starts it later.
        if (!panelTaken) startNextTurn();
    }

    void startNextTurn() {
        if (waiting.empty()) return;
        panelTaken = true;
        auto work = std::move(waiting.front());
        waiting.pop_front();
        // The work receives the only PanelTurn. Whatever keeps that turn alive holds the panel:
        // first the panel's callback, then the print's answer.
        work(std::make_shared<PanelTurn>(weak_from_this()));
    }

    void turnEnded() {
        panelTaken = false;
        startNextTurn();
    }

    static PrintDone answerWith(SharedReply reply, std::shared_ptr<PanelTurn> turn) {
        // The turn is released only after the answer is given, so the next job's panel appears
        // after this reply.
        return [reply = std::move(reply), turn = std::move(turn)](Result<bool> outcome) mutable {
            if (!outcome.ok()) {
                reply->error(outcome.error());
            } else {
                reply->value(outcome.value() ? kPrinted : kCancelled);
            }
            turn.reset();
        };
    }

    // Shows the panel for the window's job once it is this job's turn; `accepted` gets what the
    // user chose. A closed panel answers "cancelled"; a window that is gone is not answered.
    void presentPanel(WeakController weak, std::string title, PageOrientation orientation,
                      SharedReply reply, Accepted accepted) {
        auto self = weak_from_this();
        takeTurn([self, weak, title = std::move(title), orientation, reply,
                  accepted = std::move(accepted)](std::shared_ptr<PanelTurn> turn) {
            auto state = self.lock();
            auto controller = weak.lock();
            // A window or service gone by its turn gets no answer; dropping the turn here passes
            // the panel on.
            if (!state || !controller) return;
            auto scene = controller->scene();
            // A window without a scene cannot show a panel, so it is answered as cancelled and the
            // turn goes with this lambda.
            if (!scene) {
                reply->value(kCancelled);
                return;
            }
            // The paper is chosen for what the window's job wants when the panel asks.
            auto chooser = [self, weak](const std::vector<Paper>& offered) {
                auto state = self.lock();
                const Size wanted = state ? state->paperFor(weak) : kDefaultPaperSize;
                return choosePaper(wanted, offered);
            };
            state->printing->showPanel(
                scene->window(),
                PrintPanelRequest{title, safeFileName(title, kUntitledFileName), std::move(chooser),
                                  orientation},
                [reply, accepted, turn](std::shared_ptr<PrintJobSetup> setup) {
                    if (!setup) {
                        reply->value(kCancelled);
                        return;
                    }
                    accepted(std::move(setup), turn);
                });
        });
    }

    // The engine lays the page out on the paper, inside the margins.
    void printWithEngine(WeakController weak, std::string title, Insets margins, Size paper,
                         SharedReply reply) {
        if (!printing->isAvailable()) {
            reply->error(kUnavailableError);
            return;
        }
        // Stored before the panel is requested, so the chooser sees this job's paper.
        setPaper(weak, paper);
        auto self = weak_from_this();
        presentPanel(weak, std::move(title), orientationFor(paper), reply,
                     [self, weak, margins, reply](std::shared_ptr<PrintJobSetup> setup,
                                                  std::shared_ptr<PanelTurn> turn) {
                         auto state = self.lock();
                         auto controller = weak.lock();
                         // A window gone after its panel was accepted, or left without a page,
                         // prints nothing and is not answered; releasing the turn still frees the
                         // panel.
                         if (!state || !controller || !controller->webView()) return;
                         // The margins are fitted to the paper and hard margins the user's setup
                         // reports, not to the paper the print asked for.
                         const Insets pageMargins =
                             pageMarginsFor(margins, setup->paperSize(), setup->hardMargins());
                         state->printing->printWebView(*controller->webView(), *setup, pageMargins,
                                                       answerWith(reply, std::move(turn)));
                     });
    }

    void printDocument(WeakController weak, std::shared_ptr<const PdfDocument> document,
                       std::string title, PageOrientation orientation, SharedReply reply) {
        auto self = weak_from_this();
        presentPanel(weak, title, orientation, reply,
                     [self, document, title, reply](std::shared_ptr<PrintJobSetup> setup,
                                                    std::shared_ptr<PanelTurn> turn) {
                         auto state = self.lock();
                         if (!state) return;
                         state->printing->printPdf(document, *setup, title,
                                                   answerWith(reply, std::move(turn)));
                     });
    }

    // After the captures: the slices, composed into pages, go to the panel; without them the
    // engine prints the page instead.
    void printSlices(WeakController weak, std::string title, const PrintLayout& layout,
                     Result<std::string> composed, SharedReply reply) {
        // A failed composition is carried as a failed document, so both kinds of failure take the
        // same path below.
        auto document = composed.ok()
                            ? pdf->open(std::move(composed).value())
                            : Result<std::shared_ptr<const PdfDocument>>::failure(composed.error());
        if (!document.ok()) {
            // Slices that could not be composed or opened fall back to the engine printing the
            // live page, with the same paper and margins.
            printWithEngine(weak, std::move(title), layout.margins, layout.page, reply);
            return;
        }
        setPaper(weak, layout.page);
        printDocument(weak, std::move(document).value(), std::move(title),
                      orientationFor(layout.page), reply);
    }
};

PanelTurn::~PanelTurn() {
    if (auto state = state_.lock()) {
        // Posted rather than run here: the turn may be released inside a panel or print callback,
        // and this way the next job's panel starts on a later pass of the main queue.
        state->platform.mainQueue().post([weak = state_] {
            if (auto state = weak.lock()) state->turnEnded();
        });
    }
}

PrintService::PrintService(Platform& platform, std::shared_ptr<Printing> printing,
                           std::shared_ptr<PdfEngine> pdf)
    : state_(std::make_shared<State>(platform, std::move(printing), std::move(pdf))) {}

PrintService::~PrintService() = default;

void PrintService::install(PageServices& services) {
    services.printPdf = [this](std::string pdf, std::string title, BridgeCall call) {
        printPdf(std::move(pdf), std::move(title), std::move(call));
    };
    services.printLayout = [this](std::string title, Json layout, BridgeCall call) {
        printLayout(std::move(title), layout, std::move(call));
    };
    services.printPage = [this](std::string title, std::optional<Json> margins,
                                std::optional<Json> size, BridgeCall call) {
        printPage(std::move(title), margins, size, std::move(call));
    };
}

void PrintService::printPdf(std::string pdf, std::string title, BridgeCall call) {
    VX_MAIN_THREAD_ONLY(state_->platform.mainQueue());
    // Shared because the reply is answered from whichever callback ends the job.
    auto reply = std::make_shared<Reply>(std::move(call.reply));
    if (!state_->printing->isAvailable()) {
        reply->error(kUnavailableError);
        return;
    }
    auto document = state_->pdf->open(std::move(pdf));
    if (!document.ok()) {
        reply->error(document.error());
        return;
    }
    // An empty PDF is refused before any panel, which also guarantees the first page that
    // pageSize(0) reads below.
    if (document.value()->pageCount() < 1) {
        reply->error(kNoPagesError);
        return;
    }
    WeakController weak = call.controller.weak_from_this();
    // The first page's size guides the paper choice. The PDF is offered as portrait whatever that
    // size is.
    state_->setPaper(weak, document.value()->pageSize(0));
    state_->printDocument(weak, std::move(document).value(), std::move(title),
                          PageOrientation::portrait, reply);
}

void PrintService::printLayout(std::string title, const Json& layout, BridgeCall call) {
    VX_MAIN_THREAD_ONLY(state_->platform.mainQueue());
    auto reply = std::make_shared<Reply>(std::move(call.reply));
    auto read = readPrintLayout(layout);
    WeakController weak = call.controller.weak_from_this();
    auto* view = call.controller.webView();
    // With no slice to print or no page view to capture, the page is told at once to restore its
    // layout, and the engine prints the page as it is.
    if (read.sliceCount() == 0 || !view) {
        call.controller.runScript(kRestoreScript);
        state_->printWithEngine(weak, std::move(title), read.margins, read.page, reply);
        return;
    }
    std::weak_ptr<State> self = state_;
    // The plan carries no picture yet; composeCaptures fills each slice with its own capture of
    // placeSlice's source rectangle.
    auto plan = layoutPlan(read, nullptr);
    composeCaptures(state_->platform, state_->pdf, weak, std::move(plan), ComposedForm::bytes,
                    [self, weak, title = std::move(title), read = std::move(read),
                     reply](Result<std::string> composed) mutable {
                        auto state = self.lock();
                        auto controller = weak.lock();
                        // A window or service that is gone meanwhile gets no answer and no
                        // restore.
                        if (!state || !controller) return;
                        // The restore runs after the last capture and before printing, so the
                        // engine fallback also prints the page as the user sees it.
                        controller->runScript(kRestoreScript);
                        state->printSlices(weak, std::move(title), read, std::move(composed),
                                           reply);
                    });
}

void PrintService::printPage(std::string title, const std::optional<Json>& margins,
                             const std::optional<Json>& size, BridgeCall call) {
    VX_MAIN_THREAD_ONLY(state_->platform.mainQueue());
    // Missing or malformed margins and size take PrintGeometry's defaults.
    state_->printWithEngine(call.controller.weak_from_this(), std::move(title),
                            readPrintMargins(margins), readPaperSize(size),
                            std::make_shared<Reply>(std::move(call.reply)));
}

Size PrintService::printPaperSize(const WebViewController& controller) const {
    // A window that never printed, or whose entry was swept after it closed, gets the default
    // paper.
    return state_->paperFor(controller.weak_from_this());
}

}  // namespace vx
