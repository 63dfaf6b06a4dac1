#pragma once

#include <memory>

#include "Brenvik/Main/TabBar/BaseViewController.h"
#include "platform/DNSPageView/PageContentView.h"

namespace brenvik {

// The tag-blocking guide: two pages side by side (FirstGuideVC), each with its looping video, on
// black. The Filter tab presents it; the last page's button closes it and the pages end with it.
// Main thread.
class BVTagGuideViewController : public BaseViewController {
 public:
  void viewDidLoad() override;

  const dnspageview::PageStyle& pageContentStyle();
  // The two pages, in the device's language, made on first use; the first one shows.
  const std::shared_ptr<dnspageview::PageContentView>& guidePageContentView();

 private:
  std::optional<dnspageview::PageStyle> pageContentStyle_;
  std::shared_ptr<dnspageview::PageContentView> guidePageContentView_;
};

}  // namespace brenvik
