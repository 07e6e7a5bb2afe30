/*
 * Declares a fake BrowserView that records every call as plain fields, which the test reads back
 * through accessors. The "hands" methods (type, pressReturn, tapChip, tapChipClose, press, tap,
 * choose) call the BrowserViewDelegate that the view holds by reference, so the delegate must
 * outlive the view. Chips are added and changed by number but tapped by position in strip order.
 * Setters such as setNavigation, setProgress and showToast only record. Apart from the hands,
 * endAddressEditing and focusPage are the only calls that reach the delegate.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/BrowserView.h"

namespace vx::test {

// The browser's screen, kept as plain state the test reads, with the user's hands as calls that
// report to the delegate as the real widget would.
class FakeBrowserView final : public BrowserView {
public:
    // A chip begins titled "New tab" and not selected.
    struct Chip {
        int number = 0;
        std::string title;
        bool selected = false;
    };

    FakeBrowserView(BrowserViewConfiguration configuration, BrowserViewDelegate& delegate)
        : configuration_(std::move(configuration)), delegate_(delegate) {}

    int addChip() override;
    void removeChip(int chip) override;
    void setChipTitle(int chip, const std::string& title) override;
    void setChipSelected(int chip, bool selected) override;
    // Every scroll is kept in call order, repeats included.
    void scrollToChip(int chip) override { scrolledTo_.push_back(chip); }
    // Only the pointer is kept, and the view does not own the page.
    void showPage(WebView* page) override { page_ = page; }
    std::string address() const override { return address_; }
    void setAddress(const std::string& text) override { address_ = text; }
    // True from focusAddress or type until endAddressEditing or focusPage.
    bool isEditingAddress() const override { return editing_; }
    void focusAddress() override;
    void endAddressEditing() override;
    void focusPage() override;
    void setNavigation(bool canGoBack, bool canGoForward, bool loading) override;
    void setProgress(std::optional<double> progress) override { progress_ = progress; }
    void showToast(const std::string& text) override;
    void hideToast() override { toastShown_ = false; }

    const BrowserViewConfiguration& configuration() const { return configuration_; }
    // The chips in strip order.
    const std::vector<Chip>& chips() const { return chips_; }
    std::vector<std::string> chipTitles() const;
    const std::vector<int>& scrolledTo() const { return scrolledTo_; }
    const WebView* page() const { return page_; }
    // Counts focusAddress calls only; typing sets editing without adding to the count.
    int focusCount() const { return focusCount_; }
    // How often the page was given the keyboard focus.
    int pageFocused() const { return pageFocused_; }
    bool canGoBack() const { return canGoBack_; }
    bool canGoForward() const { return canGoForward_; }
    // The loading flag from the latest setNavigation call.
    bool reloadShowsStop() const { return loading_; }
    std::optional<double> progress() const { return progress_; }
    // Stays true through further showToast calls until hideToast. toastText keeps the last text
    // even after the toast is hidden.
    bool toastShown() const { return toastShown_; }
    const std::string& toastText() const { return toastText_; }

    // The user's hands.
    void type(const std::string& text);
    // Sends whatever the field holds and leaves the editing flag as it is.
    void pressReturn() { delegate_.addressActivated(address_); }
    void tapChip(std::size_t position);
    void tapChipClose(std::size_t position);
    void press(const std::string& action) { delegate_.keyCommand(action); }
    void tap(BrowserButton button) { delegate_.buttonTapped(button); }
    void choose(int entry) { delegate_.menuEntryChosen(entry); }

private:
    Chip* find(int chip);

    BrowserViewConfiguration configuration_;
    BrowserViewDelegate& delegate_;
    std::vector<Chip> chips_;
    // Only grows, so a removed chip's number never comes back.
    int nextChip_ = 1;
    std::vector<int> scrolledTo_;
    WebView* page_ = nullptr;
    std::string address_;
    bool editing_ = false;
    int focusCount_ = 0;
    int pageFocused_ = 0;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    bool loading_ = false;
    std::optional<double> progress_;
    bool toastShown_ = false;
    std::string toastText_;
};

}  // namespace vx::test
