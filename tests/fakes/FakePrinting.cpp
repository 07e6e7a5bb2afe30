/*
 * Records print panels and jobs and leaves every answer to the test. A panel or job stays pending,
 * with its completion kept, until accept, dismiss or finish is called with its index in panels or
 * jobs.
 */
#include "fakes/FakePrinting.h"

#include <utility>

namespace vx::test {

namespace {

// The setup a panel answer hands back: the chosen paper, turned to the request's orientation, and
// the printer's hard margins.
class FakeJobSetup final : public PrintJobSetup {
public:
    FakeJobSetup(Size paper, Insets hard) : paper_(paper), hard_(hard) {}
    Size paperSize() const override { return paper_; }
    Insets hardMargins() const override { return hard_; }

private:
    Size paper_;
    Insets hard_;
};

}  // namespace

void FakePrinting::showPanel(Window& parent, PrintPanelRequest request,
                             std::function<void(std::shared_ptr<PrintJobSetup>)> done) {
    panels.push_back(Panel{&parent, std::move(request), std::move(done)});
}

void FakePrinting::printWebView(WebView& view, const PrintJobSetup& setup, Insets margins,
                                PrintDone done) {
    // A page print has no document or job name; the paper size is read from setup now.
    jobs.push_back(Job{&view, nullptr, {}, margins, setup.paperSize(), std::move(done)});
}

void FakePrinting::printPdf(std::shared_ptr<const PdfDocument> document, const PrintJobSetup& setup,
                            const std::string& jobName, PrintDone done) {
    jobs.push_back(
        Job{nullptr, std::move(document), jobName, {}, setup.paperSize(), std::move(done)});
}

// The request chooses among offered, then the size is turned to match the orientation. A4 at
// 595.28 by 841.89 asked as landscape is tall, so it becomes 841.89 by 595.28.
void FakePrinting::accept(std::size_t panel, Insets hard) {
    auto& shown = panels.at(panel);
    Paper paper = shown.request.choosePaper(offered);
    Size size = paper.size;
    const bool wide = size.width > size.height;
    if ((shown.request.orientation == PageOrientation::landscape) != wide) {
        size = {size.height, size.width};
    }
    // The completion is moved out and the slot emptied before calling it. The panel then already
    // counts as answered, and a callback that opens another panel, growing panels, cannot disturb
    // the call.
    auto done = std::move(shown.done);
    shown.done = nullptr;
    done(std::make_shared<FakeJobSetup>(size, hard));
}

void FakePrinting::dismiss(std::size_t panel) {
    auto done = std::move(panels.at(panel).done);
    panels.at(panel).done = nullptr;
    done(nullptr);
}

// Counts the panels whose completion is still set.
std::size_t FakePrinting::openPanels() const {
    std::size_t open = 0;
    for (const auto& panel : panels) open += panel.done ? 1 : 0;
    return open;
}

// at() throws for a bad index. As with panels, a job is answered once, since its completion is
// emptied.
void FakePrinting::finish(std::size_t job, Result<bool> outcome) {
    auto done = std::move(jobs.at(job).done);
    jobs.at(job).done = nullptr;
    done(std::move(outcome));
}

}  // namespace vx::test
