// A page's confirm and prompt, answered on the real keyboard in the dialogs the desktop shows:
// Return takes the default button (OK), Escape cancels.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

// The texts the page's questions are asked with; kDefaultName is also the prompt's starting text
// and what Return answers with it.
constexpr const char* kConfirmMessage = "Keep the changes to the quarterly plan?";
constexpr const char* kPromptMessage = "Save the plan as:";
constexpr const char* kDefaultName = "Quarterly plan";

// What a dialog shows, read from its widgets.
struct DialogTexts {
    // Each list keeps the order in which the widget tree is walked.
    std::vector<std::string> labels;
    std::vector<std::string> fields;
    std::vector<std::string> buttons;
};

// Walks the tree depth first but stops at buttons, labels and entries, so a button's own label
// child is not counted again as a label.
void collectTexts(GtkWidget* widget, DialogTexts& texts) {
    if (GTK_IS_BUTTON(widget)) {
        const char* label = gtk_button_get_label(GTK_BUTTON(widget));
        // A button without a text label, such as an icon button, counts as the empty string.
        texts.buttons.emplace_back(label ? label : "");
        return;
    }
    if (GTK_IS_LABEL(widget)) {
        texts.labels.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
        return;
    }
    if (GTK_IS_ENTRY(widget)) {
        texts.fields.emplace_back(gtk_editable_get_text(GTK_EDITABLE(widget)));
        return;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        collectTexts(child, texts);
    }
}

// Renders a toplevel as it is drawn now into a PNG.
bool savePicture(GtkWindow* window, const std::filesystem::path& png) {
    GtkWidget* widget = GTK_WIDGET(window);
    const int width = gtk_widget_get_width(widget);
    const int height = gtk_widget_get_height(widget);
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(widget));
    // False while the window has no size or no renderer yet, so the caller's wait tries again.
    if (width <= 0 || height <= 0 || !renderer) return false;
    g_autoptr(GdkPaintable) paintable = gtk_widget_paintable_new(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    // gtk_snapshot_free_to_node frees the snapshot; no node means nothing was drawn.
    g_autoptr(GskRenderNode) node = gtk_snapshot_free_to_node(snapshot);
    if (!node) return false;
    graphene_rect_t area =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    // Rendered with the window's own renderer over its full area.
    g_autoptr(GdkTexture) texture = gsk_renderer_render_texture(renderer, node, &area);
    return texture && gdk_texture_save_to_png(texture, png.c_str());
}

struct PanelCase {
    const char* name;
    const char* kind;  // "confirm" or "prompt"
    // Key names separated by spaces, pressed in turn.
    const char* keys;  // for xdotool, as typed
    Json answer;       // what the page's call returns
};

void PrintTo(const PanelCase& panel, std::ostream* out) {
    *out << panel.name;
}

class PagePanelsKeyboardFocusTest : public BridgeFixture,
                                    public ::testing::WithParamInterface<PanelCase> {
protected:
    // The toplevel shown over the page's window; none while there is none.
    GtkWindow* dialog() const {
        GListModel* toplevels = gtk_window_get_toplevels();
        GtkWindow* found = nullptr;
        for (guint i = 0; i < g_list_model_get_n_items(toplevels) && !found; ++i) {
            // g_list_model_get_item gives a new reference, dropped below; the toplevel list keeps
            // the window alive after that.
            auto* candidate = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
            // A visible toplevel made transient for the page's window counts as its dialog; the
            // first one found is taken.
            if (gtk_window_get_transient_for(candidate) == window->gtkWindow() &&
                gtk_widget_get_visible(GTK_WIDGET(candidate))) {
                found = candidate;
            }
            g_object_unref(candidate);
        }
        return found;
    }
};

TEST_P(PagePanelsKeyboardFocusTest, TheKeyboardAnswersThePagesQuestion) {
    const PanelCase& panel = GetParam();
    const bool isPrompt = std::string(panel.kind) == "prompt";
    open("desktop/panels.html", "window.__ask");
    // xdotool types into whichever window has the keyboard, so the page's window must have it
    // first.
    ASSERT_TRUE(waitFor([&] { return window->isActive(); }, 10)) << "the window never got focus";

    const std::string message = isPrompt ? kPromptMessage : kConfirmMessage;
    // __ask gives true at once; the page's answer arrives later in window.__answers.
    auto asked = evaluate(*controller->webView(), "__ask(" + Json(panel.kind).dump() + ", " +
                                                      Json(message).dump() + ", " +
                                                      Json(kDefaultName).dump() + ")");
    ASSERT_EQ(asked.result, Json(true)) << asked.error.value_or("");

    // The question shows as a window of its own over the page's, and takes the keyboard.
    ASSERT_TRUE(waitFor([&] { return dialog() && gtk_window_is_active(dialog()); }, 10))
        << "no dialog took the focus";
    // The controller reports presenting while its dialog is up, and stops once it is answered.
    EXPECT_TRUE(controller->isPresenting());
    DialogTexts texts;
    collectTexts(GTK_WIDGET(dialog()), texts);
    // Exactly the message as a label, Cancel then OK, and a field only for a prompt, starting on
    // the default name.
    EXPECT_EQ(texts.labels, std::vector<std::string>{message});
    EXPECT_EQ(texts.buttons, (std::vector<std::string>{"Cancel", "OK"}));
    EXPECT_EQ(texts.fields,
              isPrompt ? std::vector<std::string>{kDefaultName} : std::vector<std::string>{});
    std::filesystem::create_directories(outputDir());
    // For example page-panel-PromptReturn.png; saving is retried until the dialog has a size and a
    // renderer.
    const auto picture = outputDir() / ("page-panel-" + std::string(panel.name) + ".png");
    EXPECT_TRUE(waitFor([&] { return savePicture(dialog(), picture); }, 10))
        << "the dialog was never drawn";

    // --clearmodifiers keeps held modifier keys from changing the keys typed; a nonzero exit
    // status means they were not sent.
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + std::string(panel.keys)).c_str()), 0);

    ASSERT_TRUE(waitFor([&] { return !dialog(); }, 10)) << "the dialog stayed";
    // Exactly one answer, so the keys answered the question once.
    ASSERT_TRUE(waitForScript("window.__answers.length === 1"));
    EXPECT_EQ(evaluate(*controller->webView(), "window.__answers[0]").result.value_or(Json()),
              panel.answer);
    EXPECT_FALSE(controller->isPresenting());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PagePanelsKeyboardFocusTest,
    ::testing::Values(PanelCase{"ConfirmReturn", "confirm", "Return", Json(true)},
                      PanelCase{"ConfirmEscape", "confirm", "Escape", Json(false)},
                      PanelCase{"PromptReturn", "prompt", "Return", Json(kDefaultName)},
                      PanelCase{"PromptEscape", "prompt", "Escape", Json(nullptr)},
                      // A cleared field is an answer: the empty text, not none.
                      PanelCase{"PromptClearedReturn", "prompt", "ctrl+a BackSpace Return",
                                Json("")}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::e2e
