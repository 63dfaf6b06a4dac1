#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace network::testing {

// A test server's scripted replies: every request its handler serves gets the status and body set
// last, and is kept as "METHOD target". Any thread.
//
//   network::testing::ScriptedAnswers lookups;
//   https.server().Get("/lookup", lookups.handler());
//   lookups.answer(500, "");
class ScriptedAnswers {
 public:
  httplib::Server::Handler handler() {
    return [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      requests_.push_back(request.method + " " + request.target);
      response.status = status_;
      response.set_content(body_, "application/json");
    };
  }

  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  int status_ = 200;
  std::string body_ = "{}";
  std::vector<std::string> requests_;
};

}  // namespace network::testing
