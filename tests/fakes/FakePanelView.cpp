/*
 * Keeps a panel and the floating layer that shows it pointing at each other, and whichever is
 * destroyed first unhooks itself from the other.
 */
#include "fakes/FakePanelView.h"

#include <algorithm>

namespace vx::test {

// Tells the test first, then leaves its layer, so the layer's list holds no pointer to this view.
FakePanelView::~FakePanelView() {
    if (gone) gone(this);
    if (layer_) layer_->remove(*this);
}

std::string FakePanelView::icon(std::string_view button) const {
    if (auto found = icons_.find(std::string(button)); found != icons_.end()) {
        return found->second;
    }
    for (const auto& configured : configuration_.buttons) {
        if (configured.name == button) return configured.iconName;
    }
    return {};
}

// Panels that outlive the layer must not reach back into it from their own destructors.
FakeFloatingLayer::~FakeFloatingLayer() {
    for (auto* panel : panels_) panel->layer_ = nullptr;
}

// Leaving any earlier layer first keeps a panel in one layer at a time. The frame goes through
// setFrame, so it shows in frameChanges with 0 seconds.
void FakeFloatingLayer::add(PanelView& panel, Rect frame) {
    auto& fake = static_cast<FakePanelView&>(panel);
    if (fake.layer_) fake.layer_->remove(fake);
    fake.layer_ = this;
    panels_.push_back(&fake);
    fake.setFrame(frame);
}

bool FakeFloatingLayer::holds(const PanelView& panel) const {
    return std::find(panels_.begin(), panels_.end(), &panel) != panels_.end();
}

// Taking the panel out and appending it makes it last, the top.
void FakeFloatingLayer::raise(PanelView& panel) {
    auto& fake = static_cast<FakePanelView&>(panel);
    remove(fake);
    fake.layer_ = this;
    panels_.push_back(&fake);
}

void FakeFloatingLayer::remove(FakePanelView& panel) {
    std::erase(panels_, &panel);
    panel.layer_ = nullptr;
}

}  // namespace vx::test
