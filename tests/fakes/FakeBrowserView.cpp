/*
 * Implements the fake's chip strip as a vector in strip order, numbered from a counter that only
 * grows. It also keeps the address field's editing flag, which endAddressEditing alone clears, so
 * that the delegate hears addressEditingEnded once per edit. The user's taps find a chip by its
 * position and report the chip's number to the delegate.
 */
#include "fakes/FakeBrowserView.h"

#include <algorithm>

namespace vx::test {

// Numbers start at 1 and are never reused: after three adds and one removal, the next chip is 4.
int FakeBrowserView::addChip() {
    chips_.push_back(Chip{nextChip_, "New tab", false});
    return nextChip_++;
}

// Returns null for an unknown number, so the setters quietly ignore chips that were removed.
FakeBrowserView::Chip* FakeBrowserView::find(int chip) {
    auto found = std::find_if(chips_.begin(), chips_.end(),
                              [chip](const Chip& each) { return each.number == chip; });
    return found == chips_.end() ? nullptr : &*found;
}

void FakeBrowserView::removeChip(int chip) {
    std::erase_if(chips_, [chip](const Chip& each) { return each.number == chip; });
}

void FakeBrowserView::setChipTitle(int chip, const std::string& title) {
    if (auto* found = find(chip)) found->title = title;
}

void FakeBrowserView::setChipSelected(int chip, bool selected) {
    if (auto* found = find(chip)) found->selected = selected;
}

void FakeBrowserView::focusAddress() {
    editing_ = true;
    ++focusCount_;
}

void FakeBrowserView::endAddressEditing() {
    // Ending an edit that is not in progress does nothing, so the delegate is never told twice.
    if (!editing_) return;
    editing_ = false;
    delegate_.addressEditingEnded();
}

void FakeBrowserView::focusPage() {
    // Focusing the page ends any address edit first, and that is how the delegate hears of it.
    endAddressEditing();
    ++pageFocused_;
}

void FakeBrowserView::setNavigation(bool canGoBack, bool canGoForward, bool loading) {
    canGoBack_ = canGoBack;
    canGoForward_ = canGoForward;
    loading_ = loading;
}

void FakeBrowserView::showToast(const std::string& text) {
    toastText_ = text;
    toastShown_ = true;
}

std::vector<std::string> FakeBrowserView::chipTitles() const {
    std::vector<std::string> titles;
    for (const auto& chip : chips_) titles.push_back(chip.title);
    return titles;
}

void FakeBrowserView::type(const std::string& text) {
    editing_ = true;
    address_ = text;
}

// at throws for a position past the end of the strip.
void FakeBrowserView::tapChip(std::size_t position) {
    delegate_.chipTapped(chips_.at(position).number);
}

void FakeBrowserView::tapChipClose(std::size_t position) {
    delegate_.chipCloseTapped(chips_.at(position).number);
}

}  // namespace vx::test
