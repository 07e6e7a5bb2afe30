#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/FakeBannerView.h"
#include "platform/FloatingLayer.h"
#include "platform/PanelView.h"

namespace vx::test {

class FakeFloatingLayer;

// A panel widget that records what it is told; the user's hands are the test's calls on its
// delegate.
class FakePanelView final : public PanelView {
public:
    struct FrameChange {
        Rect frame;
        double seconds = 0;
    };

    FakePanelView(PanelViewConfiguration configuration, PanelViewDelegate& delegate)
        : configuration_(std::move(configuration)), delegate_(delegate) {}
    ~FakePanelView() override;

    // Told when this view goes, so that a test's list of views never holds a gone one.
    std::function<void(FakePanelView*)> gone;

    Rect frame() const override { return frame_; }
    void setFrame(Rect frame, double seconds = 0) override {
        frame_ = frame;
        frameChanges_.push_back({frame, seconds});
    }
    bool isHidden() const override { return hidden_; }
    void setHidden(bool hidden) override { hidden_ = hidden; }
    void setFilling(bool filling) override { filling_ = filling; }
    void showPage(WebView* page) override {
        page_ = page;
        ++pageChanges_;
    }
    void selectSite(int index) override { selectedSite_ = index; }
    void setButtonIcon(std::string_view button, const std::string& iconName) override {
        icons_[std::string(button)] = iconName;
    }
    BannerView& banner() override { return banner_; }
    FakeBannerView& fakeBanner() { return banner_; }

    const PanelViewConfiguration& configuration() const { return configuration_; }
    PanelViewDelegate& delegate() { return delegate_; }
    bool filling() const { return filling_; }
    WebView* page() const { return page_; }
    int pageChanges() const { return pageChanges_; }
    int selectedSite() const { return selectedSite_; }
    // The icon a button was last given; its configured one before that.
    std::string icon(std::string_view button) const;
    const std::vector<FrameChange>& frameChanges() const { return frameChanges_; }
    FakeFloatingLayer* layer() const { return layer_; }

private:
    friend class FakeFloatingLayer;

    PanelViewConfiguration configuration_;
    PanelViewDelegate& delegate_;
    Rect frame_;
    bool hidden_ = false;
    bool filling_ = false;
    WebView* page_ = nullptr;
    int pageChanges_ = 0;
    int selectedSite_ = -1;
    std::map<std::string, std::string> icons_;
    std::vector<FrameChange> frameChanges_;
    FakeFloatingLayer* layer_ = nullptr;
    FakeBannerView banner_;
};

// A window's floating layer of a given size; its panels in stacking order, top last.
class FakeFloatingLayer final : public FloatingLayer {
public:
    explicit FakeFloatingLayer(Rect bounds) : bounds_(bounds) {}
    ~FakeFloatingLayer() override;

    Rect bounds() const override { return bounds_; }
    void add(PanelView& panel, Rect frame) override;
    bool holds(const PanelView& panel) const override;
    void raise(PanelView& panel) override;

    void setBounds(Rect bounds) { bounds_ = bounds; }
    const std::vector<FakePanelView*>& panels() const { return panels_; }
    // Takes `panel` out of this layer.
    void remove(FakePanelView& panel);

private:
    Rect bounds_;
    std::vector<FakePanelView*> panels_;
};

}  // namespace vx::test
