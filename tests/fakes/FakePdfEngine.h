#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/PagePicture.h"
#include "platform/PdfEngine.h"

namespace vx::test {

// A picture that only knows the area it shows.
class FakePagePicture final : public PagePicture {
public:
    explicit FakePagePicture(Size size) : area_{0, 0, size.width, size.height} {}
    explicit FakePagePicture(Rect area) : area_(area) {}
    Rect area() const override { return area_; }
    // The PNG signature, then the area: enough to tell pictures apart.
    std::optional<std::string> png() const override {
        return std::string("\x89PNG\r\n\x1a\n", 8) + std::to_string(area_.width) + "x" +
               std::to_string(area_.height);
    }

private:
    Rect area_;
};

class FakePdfDocument final : public PdfDocument {
public:
    explicit FakePdfDocument(std::vector<Size> pages) : pages_(std::move(pages)) {}
    int pageCount() const override { return static_cast<int>(pages_.size()); }
    Size pageSize(int index) const override { return pages_.at(index); }

private:
    std::vector<Size> pages_;
};

// Opens the documents a test registered by their bytes, and the ones it composed itself; records
// every plan it composes.
class FakePdfEngine final : public PdfEngine {
public:
    static constexpr const char* kOpenError = "Syntax Error: Couldn't find trailer dictionary";

    Result<std::shared_ptr<const PdfDocument>> open(std::string bytes) override;
    // Collects the pages; the finished plan is recorded and opens as a document of its pages.
    std::unique_ptr<PdfWriter> write(const PdfPlan& info) override;
    Result<std::string> record(PdfPlan plan);

    // `bytes` open as a document of these pages.
    void add(const std::string& bytes, std::vector<Size> pages);
    std::vector<PdfPlan> composed() const;
    // Composing fails from now on.
    void failComposing();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Size>> documents_;
    std::vector<PdfPlan> composed_;
    bool failComposing_ = false;
};

}  // namespace vx::test
