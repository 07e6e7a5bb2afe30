#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/BrowserView.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GSimpleActionGroup GSimpleActionGroup;

namespace vx {

// The browser's screen in GTK widgets: a dark bar of buttons with symbolic icons around the
// address entry, the "✦ AI" menu button, a scrolled strip of chips, a 2-pixel progress bar, and
// the content: an overlay of the current tab's page and the toast. Its keys are taken in the
// capture phase, before the page or the entry sees them. Main thread only.
class GtkBrowserView final : public BrowserView {
public:
    GtkBrowserView(BrowserViewConfiguration configuration, BrowserViewDelegate& delegate);
    ~GtkBrowserView() override;
    GtkBrowserView(const GtkBrowserView&) = delete;
    GtkBrowserView& operator=(const GtkBrowserView&) = delete;

    int addChip() override;
    void removeChip(int chip) override;
    void setChipTitle(int chip, const std::string& title) override;
    void setChipSelected(int chip, bool selected) override;
    void scrollToChip(int chip) override;
    void showPage(WebView* page) override;
    std::string address() const override;
    void setAddress(const std::string& text) override;
    bool isEditingAddress() const override;
    void focusAddress() override;
    void endAddressEditing() override;
    void focusPage() override;
    void setNavigation(bool canGoBack, bool canGoForward, bool loading) override;
    void setProgress(std::optional<double> progress) override;
    void showToast(const std::string& text) override;
    void hideToast() override;

    // The whole screen, for the window to show.
    GtkWidget* widget() const { return root_; }

    struct Signals;

private:
    struct Chip {
        GtkWidget* box;
        GtkWidget* title;
    };

    void buildBar();
    void buildKeys();
    GtkWidget* iconButton(const char* iconName, const char* label, BrowserButton button);

    BrowserViewConfiguration configuration_;
    BrowserViewDelegate& delegate_;
    GtkWidget* root_;
    GtkWidget* back_ = nullptr;
    GtkWidget* forward_ = nullptr;
    GtkWidget* reload_ = nullptr;
    GtkWidget* entry_ = nullptr;
    GtkWidget* strip_ = nullptr;
    GtkWidget* stripScroll_ = nullptr;
    GtkWidget* progress_ = nullptr;
    GtkWidget* content_ = nullptr;
    GtkWidget* toast_ = nullptr;
    GtkWidget* page_ = nullptr;
    GSimpleActionGroup* actions_ = nullptr;
    bool editing_ = false;
    std::map<int, Chip> chips_;
    int nextChip_ = 1;
};

}  // namespace vx
