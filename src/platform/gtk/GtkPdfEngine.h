#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/PdfEngine.h"

typedef struct _PopplerDocument PopplerDocument;

namespace vx {

// A PDF document opened by poppler, with its pages' sizes read once at opening. Drawing its pages
// (page()) is for the main thread only.
class GtkPdfDocument final : public PdfDocument {
public:
    GtkPdfDocument(PopplerDocument* document, std::unique_ptr<const std::string> bytes);
    ~GtkPdfDocument() override;
    GtkPdfDocument(const GtkPdfDocument&) = delete;
    GtkPdfDocument& operator=(const GtkPdfDocument&) = delete;

    int pageCount() const override { return static_cast<int>(sizes_.size()); }
    Size pageSize(int index) const override { return sizes_.at(static_cast<std::size_t>(index)); }
    PopplerDocument* poppler() const { return document_; }

private:
    // poppler reads from these bytes for as long as the document lives.
    std::unique_ptr<const std::string> bytes_;
    PopplerDocument* document_;
    std::vector<Size> sizes_;
};

// Opens PDF documents with poppler and makes them with cairo's PDF surface.
class GtkPdfEngine final : public PdfEngine {
public:
    Result<std::shared_ptr<const PdfDocument>> open(std::string bytes) override;
    std::unique_ptr<PdfWriter> write(const PdfPlan& info) override;
};

}  // namespace vx
