/*
 * Checks settling from end to end, with a local HTTP server behind a screen of one button and one
 * label. Tapping the button starts a chain in which a delay on the main queue leads to a request,
 * and the reply goes back through the main queue into the label. The action has to carry that
 * chain to its end before it returns its text. The second test leaves the server alone and adds a
 * view whose layout queues more work, so settling has to run the queue again after laying out.
 */
#include "platform/simulator/Settle.h"

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/Hollin/Request.h"
#include "platform/dispatch/Queue.h"
#include "platform/network/NetworkSettings.h"
#include "platform/network/testing/ServerThread.h"
#include "platform/simulator/ActionLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/testing/ScreenTest.h"

namespace simulator {
namespace {

using ::testing::HasSubstr;

// A view that fills itself in on the main queue's next turn after its first layout, as lazily
// built lists do.
class FilledAfterLayout : public ui::View {
 public:
  void layoutSubviews() override {
    // Adding the label can bring on another layout. Without this flag, set before the work is
    // queued, each such layout would queue one more label and settling would go on until its round
    // limit.
    if (filled_) return;
    filled_ = true;
    // The queued block holds the view weakly, so it does not keep a removed view alive; if the
    // view is gone, the label is dropped.
    std::weak_ptr<ui::View> weakSelf = std::static_pointer_cast<ui::View>(shared_from_this());
    dispatch::Queue::main()->async([weakSelf] {
      auto label = std::make_shared<ui::Label>();
      label->setText("filled in");
      if (auto self = weakSelf.lock()) self->addSubview(label);
    });
  }

 private:
  bool filled_ = false;
};

class SettleTest : public ui::testing::ScreenTest {
 protected:
  void SetUp() override {
    server_.Get("/answer", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("42", "text/plain");
    });
    // The request's host name is routed to the local server, which must be running by now for its
    // endpoint to be known.
    ASSERT_TRUE(network::NetworkSettings(*device_).setRoute("answers.brenvik.test", running_.endpoint()));
    auto screen = std::make_shared<ui::ViewController>();
    ask_->setTitle("ask", ui::ControlStateBit::normal);
    answer_->setText("no answer");
    screen->view()->addSubview(ask_);
    screen->view()->addSubview(answer_);
    std::weak_ptr<ui::Label> answer = answer_;
    ask_->addAction([answer](ui::Control&) {
      // Two seconds later the question goes to the server; its answer comes back on the main queue.
      dispatch::Queue::main()->asyncAfter(2.0, [answer] {
        hollin::request("http://answers.brenvik.test/answer", hollin::RequestMethod::get, {}, {}, 10,
                        [answer](const std::optional<std::string>& data, bool, const auto&, const auto&) {
                          // The label is touched on the main queue, whichever queue the reply
                          // arrives on. A reply without data shows "failed", which tells a broken
                          // request apart from one that was not made ("no answer").
                          dispatch::Queue::main()->async([answer, text = data.value_or("failed")] {
                            if (auto label = answer.lock()) label->setText(text);
                          });
                        });
      });
    }, ui::ControlEvent::touchUpInside);
    show(screen);
  }

  httplib::Server server_;
  // Declared after the server it refers to, so it is destroyed first, while that server still
  // exists.
  network::testing::ServerThread running_{server_};
  std::shared_ptr<ui::Button> ask_ = std::make_shared<ui::Button>();
  std::shared_ptr<ui::Label> answer_ = std::make_shared<ui::Label>();
};

TEST_F(SettleTest, AnActionShowsTheAnswerOfARequestMadeAfterADelay) {
  const double before = device_->clock().secondsSince1970();
  const std::string shown = runAction(*device_, "tap ask", true);
  EXPECT_THAT(shown, HasSubstr("label \"42\"")) << shown;
  // The device clock moves by the skipped delay alone: the real time the request takes adds
  // nothing to the 2.0 seconds.
  EXPECT_DOUBLE_EQ(device_->clock().secondsSince1970() - before, 2.0) << "on the device clock";
}

TEST_F(SettleTest, WhatTheLayoutQueuesIsDoneBeforeTheActionReturns) {
  auto lazy = std::make_shared<FilledAfterLayout>();
  window_->rootViewController()->view()->addSubview(lazy);
  settle(*device_);
  // Exactly one subview shows both that the queued block ran and that later layouts did not queue
  // it again.
  EXPECT_EQ(lazy->subviews().size(), 1u) << "laid out and filled in while settling";
}

}  // namespace
}  // namespace simulator
