#pragma once

#include <algorithm>
#include <vector>

#include "platform/PassThroughView.h"

namespace vx::test {

// A layer that records where its block views are, keyed by the web view handles it was given.
class FakePassThroughView final : public PassThroughView {
public:
    struct Block {
        const WebView* view = nullptr;
        Rect frame;
        bool hidden = false;
        // How often the frame was set.
        int frameSets = 0;
    };

    bool attach(WebView& page) override {
        if (!attachable) return false;
        page_ = &page;
        ++attaches;
        return true;
    }
    void detach() override { page_ = nullptr; }
    bool isAttached() const override { return page_ != nullptr; }
    // The page it lies over; none while detached.
    const WebView* page() const { return page_; }

    void setClip(Rect clip) override { clip_ = clip; }
    Rect clip() const override { return clip_; }
    void setHidden(bool hidden) override { hidden_ = hidden; }
    bool isHidden() const override { return hidden_; }

    void add(WebView& block) override { blocks_.push_back(Block{&block}); }
    void remove(WebView& block) override {
        std::erase_if(blocks_, [&](const Block& b) { return b.view == &block; });
    }
    void setFrame(WebView& block, Rect frame) override {
        if (auto* found = find(&block)) {
            found->frame = frame;
            ++found->frameSets;
        }
    }
    Rect frameOf(const WebView& block) const override {
        const auto* found = find(&block);
        return found ? found->frame : Rect{};
    }
    void setBlockHidden(WebView& block, bool hidden) override {
        if (auto* found = find(&block)) found->hidden = hidden;
    }
    bool isBlockHidden(const WebView& block) const override {
        const auto* found = find(&block);
        return found && found->hidden;
    }

    // The block views in the layer, bottom first.
    const std::vector<Block>& blocks() const { return blocks_; }

    // Whether attach succeeds (a page shown where no layer can go: false).
    bool attachable = true;
    int attaches = 0;

private:
    Block* find(const WebView* view) {
        auto it = std::find_if(blocks_.begin(), blocks_.end(),
                               [&](const Block& b) { return b.view == view; });
        return it == blocks_.end() ? nullptr : &*it;
    }
    const Block* find(const WebView* view) const {
        return const_cast<FakePassThroughView*>(this)->find(view);
    }

    const WebView* page_ = nullptr;
    Rect clip_;
    bool hidden_ = false;
    std::vector<Block> blocks_;
};

}  // namespace vx::test
