// Printing and slides to PDF in the real program: the pages print through the real print panel
// to its file printer, and a presentation page gets its slides back as one PDF. The panel is driven
// with the mouse: its cases run alone on the display (see CMakeLists.txt).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BuildPaths.h"
#include "KvRecords.h"
#include "ProgramSandbox.h"
#include "ProgramWindows.h"
#include "ToolRun.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "core/PrivateTempDir.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kPageTimeoutSeconds = 60;
constexpr double kPanelTimeoutSeconds = 30;
constexpr double kPrintTimeoutSeconds = 60;
constexpr int kPixelsPerInch = 36;  // half a pixel per point

struct Rgb {
    int red = 0, green = 0, blue = 0;
};

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "rgb(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
}

bool near(const Rgb& a, const Rgb& b) {
    constexpr int kTolerance = 40;
    return std::abs(a.red - b.red) <= kTolerance && std::abs(a.green - b.green) <= kTolerance &&
           std::abs(a.blue - b.blue) <= kTolerance;
}

// One page of a PDF as pdftoppm draws it.
struct Picture {
    int width = 0;
    int height = 0;
    std::string pixels;  // RGB, row by row

    // At a fraction of the width and height.
    Rgb at(double x, double y) const {
        const int column = std::min(width - 1, static_cast<int>(x * width));
        const int row = std::min(height - 1, static_cast<int>(y * height));
        const auto offset = (static_cast<std::size_t>(row) * width + column) * 3;
        return {static_cast<unsigned char>(pixels[offset]),
                static_cast<unsigned char>(pixels[offset + 1]),
                static_cast<unsigned char>(pixels[offset + 2])};
    }
};

std::optional<Picture> pageAsPicture(const fs::path& pdf, int page, const fs::path& folder) {
    const auto root = folder / ("page" + std::to_string(page));
    const std::string number = std::to_string(page);
    if (!runTool({"pdftoppm", "-r", std::to_string(kPixelsPerInch), "-f", number, "-l", number,
                  "-singlefile", pdf.string(), root.string()})) {
        return std::nullopt;
    }
    auto bytes = readWholeFile(fs::path(root.string() + ".ppm"));
    if (!bytes) return std::nullopt;
    std::istringstream header(*bytes);
    std::string magic;
    Picture picture;
    int depth = 0;
    header >> magic >> picture.width >> picture.height >> depth;
    if (magic != "P6" || depth != 255) return std::nullopt;
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    picture.pixels = bytes->substr(start);
    if (picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height * 3) {
        return std::nullopt;
    }
    return picture;
}

// What pdfinfo says of a document: "Pages", "Title", "Creator", "Page    1 size" and the like.
std::map<std::string, std::string> pdfInfo(const fs::path& pdf) {
    std::map<std::string, std::string> info;
    auto text = runTool({"pdfinfo", "-f", "1", "-l", "100", pdf.string()});
    if (!text) return info;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        info[line.substr(0, colon)] = value;
    }
    return info;
}

// "595.276 x 841.89 pts (A4)" as whole points.
std::string roundedSize(const std::string& size) {
    std::smatch match;
    static const std::regex pattern(R"(([0-9.]+) x ([0-9.]+) pts)");
    if (!std::regex_search(size, match, pattern)) return size;
    return std::to_string(static_cast<int>(std::stod(match[1]) + 0.5)) + "x" +
           std::to_string(static_cast<int>(std::stod(match[2]) + 0.5));
}

// Two pages: an A4 page turned by 90 degrees whose upper half is red, and an upright blue one.
std::string rotatedPdf() {
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 90 /Contents 4 0 R >>",
        "<< /Length 30 >>\nstream\n1 0 0 rg 0 421 595 421 re f\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R >>",
        "<< /Length 28 >>\nstream\n0 0 1 rg 0 0 595 842 re f\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

class ProgramPrintPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        for (const char* tool : {"xdotool", "pdfinfo", "pdftoppm", "pdftotext"}) {
            if (!toolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        folder = makePrivateTempDir("vx-e2e-print-");
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
        std::error_code ignored;
        if (!printed.empty()) fs::remove(printed, ignored);
        if (!strayed.empty()) fs::remove(strayed, ignored);
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }

    // Shows the print page in `mode` and waits for its print panel.
    std::optional<std::string> openPanel(const std::string& mode, const std::string& title) {
        fs::copy_file(sandbox.www() / "desktop" / "print.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        if (!sandbox.restoreWindowOn("doc/index.html?mode=" + mode) || !sandbox.start()) {
            return std::nullopt;
        }
        if (!records.waitFor("printPage", kPageTimeoutSeconds)) return std::nullopt;
        std::optional<std::string> panel;
        waitUntil(
            [&] {
                panel =
                    runTool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
                return panel && !panel->empty();
            },
            kPanelTimeoutSeconds);
        if (!panel || panel->empty()) return std::nullopt;
        return panel->substr(0, panel->find('\n'));
    }

    // The program's working folder, where the file printer writes.
    fs::path programFolder() {
        char cwd[4096] = {};
        const auto link = "/proc/" + std::to_string(sandbox.pid()) + "/cwd";
        if (readlink(link.c_str(), cwd, sizeof cwd - 1) <= 0) return {};
        return cwd;
    }

    // Picks the file printer, whose file is "<name>.pdf" in the program's folder (the name is the
    // title unless told), and prints.
    void printToFile(const std::string& panel, const std::string& title,
                     const std::string& fileName = {}) {
        const std::string name = fileName.empty() ? title : fileName;
        const fs::path cwd = programFolder();
        ASSERT_FALSE(cwd.empty());
        printed = cwd / (name + ".pdf");
        fs::remove(printed);

        // Windows of other programs on the display may lie over the panel.
        ASSERT_TRUE(runTool({"xdotool", "windowraise", panel}));
        // The printer list's first row is the file printer: no other printer is set up here.
        ASSERT_TRUE(runTool({"xdotool", "mousemove", "--window", panel, "85", "91", "click", "1"}));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        screenshot("print-panel-" + name + ".png");
        auto geometry = runTool({"xdotool", "getwindowgeometry", panel});
        ASSERT_TRUE(geometry);
        std::smatch size;
        const std::regex pattern(R"(Geometry: (\d+)x(\d+))");
        ASSERT_TRUE(std::regex_search(*geometry, size, pattern)) << *geometry;
        // The Print button, in the panel's lower right corner.
        const auto x = std::to_string(std::stoi(size[1]) - 44);
        const auto y = std::to_string(std::stoi(size[2]) - 27);
        ASSERT_TRUE(runTool({"xdotool", "mousemove", "--window", panel, x, y, "click", "1"}));

        auto answer = records.waitFor("printAnswer", kPrintTimeoutSeconds);
        ASSERT_TRUE(answer) << "the page got no answer";
        EXPECT_EQ(*answer, (Json{{"value", "printed"}}));
        ASSERT_TRUE(waitUntil([&] { return fs::exists(printed); }, 10)) << printed;
        keepPictures(printed, name);
    }

    // Prints the page's layout in `mode` to the file, and checks that the page was let restore
    // itself after its captures.
    void printLayoutToFile(const std::string& mode, const std::string& title) {
        auto panel = openPanel(mode, title);
        ASSERT_TRUE(panel) << "no print panel";
        ASSERT_NO_FATAL_FAILURE(printToFile(*panel, title));
        EXPECT_TRUE(records.get("printRestored")) << "the page was not let restore itself";
    }

    // The document's pages as pictures beside the screenshots, to be looked at.
    static void keepPictures(const fs::path& pdf, const std::string& name) {
        fs::create_directories(outputDir());
        runTool({"pdftoppm", "-r", "30", "-png", pdf.string(),
                 (outputDir() / ("printed-" + name)).string()});
    }

    void screenshot(const std::string& name) {
        fs::create_directories(outputDir());
        runTool({"import", "-window", "root", (outputDir() / name).string()});
    }

    ProgramSandbox sandbox;
    std::shared_ptr<void> display = holdDisplay();
    KvRecords records{sandbox.storeRoot()};
    fs::path folder;
    fs::path printed;
    fs::path strayed;  // where a file printed by a wrong name would land
};

// The slides need no panel, and nothing of the display.
class ProgramSlidesPdfTest : public ProgramPrintPanelTest {};

TEST_F(ProgramPrintPanelTest, AWholePagePrintsToAFileWithItsText) {
    auto panel = openPanel("page", "Whole page");
    ASSERT_TRUE(panel) << "no print panel";
    ASSERT_NO_FATAL_FAILURE(printToFile(*panel, "Whole page"));

    auto info = pdfInfo(printed);
    EXPECT_GE(std::stoi(info["Pages"]), 1);
    EXPECT_EQ(roundedSize(info["Page    1 size"]), "595x842");
    // The engine's own layout keeps the text as text.
    auto text = runTool({"pdftotext", printed.string(), "-"});
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Whole page print"), std::string::npos) << *text;
    auto page = pageAsPicture(printed, 1, folder);
    ASSERT_TRUE(page);
    EXPECT_PRED2(near, page->at(0.5, 0.3), (Rgb{220, 0, 0}));
}

TEST_F(ProgramPrintPanelTest, ALayoutOfTwoSlicesPrintsOnePagePerSlice) {
    ASSERT_NO_FATAL_FAILURE(printLayoutToFile("layout", "Two slices"));

    auto info = pdfInfo(printed);
    EXPECT_EQ(info["Pages"], "2");
    EXPECT_EQ(info["Title"], "") << "the job's name is no document title";
    for (const char* key : {"Page    1 size", "Page    2 size"}) {
        EXPECT_EQ(roundedSize(info[key]), "595x842") << key;
    }
    // The column's left edge on the left margin (54 of 595 points), its top on the top margin (72
    // of 842), 600 pixels wide at 0.75 point (450 points), each slice 400 pixels high (300
    // points): red over the first, blue over the second, white around them.
    const std::vector<Rgb> colours{{220, 0, 0}, {0, 0, 220}};
    const Rgb white{255, 255, 255};
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        auto picture = pageAsPicture(printed, page, folder);
        ASSERT_TRUE(picture);
        EXPECT_PRED2(near, picture->at(100.0 / 595, 80.0 / 842), colours[page - 1]);
        EXPECT_PRED2(near, picture->at(490.0 / 595, 360.0 / 842), colours[page - 1]);
        EXPECT_PRED2(near, picture->at(40.0 / 595, 200.0 / 842), white);
        EXPECT_PRED2(near, picture->at(100.0 / 595, 60.0 / 842), white);
        EXPECT_PRED2(near, picture->at(520.0 / 595, 200.0 / 842), white);
        EXPECT_PRED2(near, picture->at(300.0 / 595, 390.0 / 842), white);
    }
}

TEST_F(ProgramPrintPanelTest, ALayoutOfFortySlicesFarTallerThanTheWindowPrintsEachInItsPlace) {
    ASSERT_NO_FATAL_FAILURE(printLayoutToFile("many", "Forty slices"));

    auto info = pdfInfo(printed);
    EXPECT_EQ(info["Pages"], "40");
    // Each slice of 1000 pixels is 750 points high below the top margin (72 of 842): its colour
    // at its top and bottom, white beside and below it.
    const std::vector<Rgb> colours{{220, 0, 0}, {0, 0, 220}, {0, 160, 0}};
    const Rgb white{255, 255, 255};
    for (int page : {1, 2, 3, 20, 39, 40}) {
        SCOPED_TRACE(page);
        auto picture = pageAsPicture(printed, page, folder);
        ASSERT_TRUE(picture);
        const Rgb colour = colours[(page - 1) % 3];
        EXPECT_PRED2(near, picture->at(100.0 / 595, 80.0 / 842), colour);
        EXPECT_PRED2(near, picture->at(490.0 / 595, 440.0 / 842), colour);
        EXPECT_PRED2(near, picture->at(300.0 / 595, 815.0 / 842), colour);
        EXPECT_PRED2(near, picture->at(40.0 / 595, 400.0 / 842), white);
        EXPECT_PRED2(near, picture->at(300.0 / 595, 832.0 / 842), white);
    }
}

// The page's title holds folder steps: Print to File still writes one file in its own folder.
TEST_F(ProgramPrintPanelTest, ATitleWithFolderStepsPrintsToOneFileInThePrintersFolder) {
    const std::string title = "../Outside";
    auto panel = openPanel("outside", title);
    ASSERT_TRUE(panel) << "no print panel";
    strayed = programFolder().parent_path() / "Outside.pdf";
    fs::remove(strayed);

    ASSERT_NO_FATAL_FAILURE(printToFile(*panel, title, ".._Outside"));

    EXPECT_FALSE(fs::exists(strayed)) << strayed;
    auto text = runTool({"pdftotext", printed.string(), "-"});
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Whole page print"), std::string::npos) << *text;
}

TEST_F(ProgramPrintPanelTest, APdfWithATurnedPagePrintsThatPageTurned) {
    ASSERT_TRUE(writeFileAtomically(sandbox.www() / "desktop" / "rotated.pdf", rotatedPdf()).ok());
    auto panel = openPanel("pdf", "Turned");
    ASSERT_TRUE(panel) << "no print panel";
    ASSERT_NO_FATAL_FAILURE(printToFile(*panel, "Turned"));

    auto info = pdfInfo(printed);
    EXPECT_EQ(info["Pages"], "2");
    EXPECT_EQ(roundedSize(info["Page    1 size"]), "842x595");
    EXPECT_EQ(roundedSize(info["Page    2 size"]), "595x842");
    // Turned clockwise, the red upper half of the first page is its right half now.
    auto first = pageAsPicture(printed, 1, folder);
    ASSERT_TRUE(first);
    EXPECT_GT(first->width, first->height);
    EXPECT_PRED2(near, first->at(0.75, 0.5), (Rgb{255, 0, 0}));
    EXPECT_PRED2(near, first->at(0.25, 0.5), (Rgb{255, 255, 255}));
    auto second = pageAsPicture(printed, 2, folder);
    ASSERT_TRUE(second);
    EXPECT_PRED2(near, second->at(0.5, 0.5), (Rgb{0, 0, 255}));
}

TEST_F(ProgramSlidesPdfTest, ThreeColouredSlidesComeBackAsAPdfOfThreePages) {
    fs::copy_file(sandbox.www() / "desktop" / "slides.html",
                  sandbox.www() / "slides" / "index.html", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(sandbox.restoreWindowOn("slides/index.html"));
    ASSERT_TRUE(sandbox.start());
    auto made = records.waitFor("slidesPdf", kPageTimeoutSeconds);
    ASSERT_TRUE(made) << "the page got no answer";
    ASSERT_TRUE(made->contains("pdf")) << made->dump();
    auto bytes = base64::decodeStrict(made->at("pdf").get<std::string>());
    ASSERT_TRUE(bytes);
    const auto pdf = folder / "slides.pdf";
    ASSERT_TRUE(writeFileAtomically(pdf, *bytes).ok());

    keepPictures(pdf, "slides");
    auto info = pdfInfo(pdf);
    EXPECT_EQ(info["Pages"], "3");
    EXPECT_EQ(info["Title"], "Colours");
    EXPECT_EQ(info["Creator"], "VX Office");
    const std::vector<Rgb> colours{{230, 20, 20}, {20, 200, 20}, {20, 20, 230}};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(roundedSize(info["Page    " + std::to_string(page) + " size"]), "960x540");
        auto picture = pageAsPicture(pdf, page, folder);
        ASSERT_TRUE(picture);
        // Each slide fills its page, to the corners.
        for (auto [x, y] : {std::pair{0.5, 0.5}, {0.01, 0.01}, {0.99, 0.99}, {0.01, 0.99}}) {
            EXPECT_PRED2(near, picture->at(x, y), colours[page - 1]) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace vx::e2e
