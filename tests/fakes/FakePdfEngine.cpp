/*
 * Fakes a PDF engine in memory. Documents open only from bytes registered with add, or from bytes
 * a finished writer produced. Each finished writer's plan is recorded, and its bytes then open as
 * a document of the plan's page sizes. Every method that touches the shared maps and list takes
 * the one mutex.
 */
#include "fakes/FakePdfEngine.h"

#include <utility>

namespace vx::test {

// The bytes must match a registered key exactly. Each open makes a new document with its own copy
// of the page sizes.
Result<std::shared_ptr<const PdfDocument>> FakePdfEngine::open(std::string bytes) {
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(bytes);
    if (found == documents_.end()) {
        return Result<std::shared_ptr<const PdfDocument>>::failure(kOpenError);
    }
    return Result<std::shared_ptr<const PdfDocument>>::success(
        std::make_shared<FakePdfDocument>(found->second));
}

namespace {

class FakePdfWriter final : public PdfWriter {
public:
    FakePdfWriter(FakePdfEngine& engine, PdfPlan plan) : engine_(engine), plan_(std::move(plan)) {}
    void addPage(const PdfPagePlan& page) override { plan_.pages.push_back(page); }
    Result<std::string> finish() override { return engine_.record(std::move(plan_)); }

private:
    FakePdfEngine& engine_;
    PdfPlan plan_;
};

}  // namespace

// The writer starts with no pages, whatever info holds, and keeps only info's title and creator.
std::unique_ptr<PdfWriter> FakePdfEngine::write(const PdfPlan& info) {
    return std::make_unique<FakePdfWriter>(*this, PdfPlan{{}, info.title, info.creator});
}

// The first plan recorded yields "%PDF-composed-1" and the second "%PDF-composed-2". Once
// failComposing was called, nothing is recorded and no bytes are made.
Result<std::string> FakePdfEngine::record(PdfPlan plan) {
    std::lock_guard lock(mutex_);
    if (failComposing_) return Result<std::string>::failure("out of memory");
    std::vector<Size> pages;
    for (const auto& page : plan.pages) pages.push_back(page.size);
    composed_.push_back(std::move(plan));
    std::string bytes = "%PDF-composed-" + std::to_string(composed_.size());
    documents_[bytes] = std::move(pages);
    return Result<std::string>::success(bytes);
}

// Registering the same bytes again replaces the earlier pages.
void FakePdfEngine::add(const std::string& bytes, std::vector<Size> pages) {
    std::lock_guard lock(mutex_);
    documents_[bytes] = std::move(pages);
}

std::vector<PdfPlan> FakePdfEngine::composed() const {
    std::lock_guard lock(mutex_);
    return composed_;
}

void FakePdfEngine::failComposing() {
    std::lock_guard lock(mutex_);
    failComposing_ = true;
}

}  // namespace vx::test
