#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Driver.h"
#include "platform/ui/internal/OnScreen.h"

namespace ui::internal {

// Something an action reaches; `view` is the view it acts on, when there is one. A target `around`
// the text named is no control but the row, item or view around a text that is none.
struct Target {
  const void* identity;
  std::string description;
  std::function<void()> act;
  const View* view = nullptr;
  bool around = false;
};

// Adds the bar items and back buttons that `query` names on the navigation bars among the views
// from `from` on.
void addBarTargets(const std::vector<std::shared_ptr<View>>& views, size_t from, const std::string& query,
                   std::vector<Target>& targets);

// Drops repeated targets, and a row or control that holds another target: a text that names a
// button and the row around it names the button.
void dedupe(std::vector<Target>& targets);

// The one target among `targets` (found for query.text in `layer`) that the query picks (its
// `within`, then its `number`). Throws driver::AmbiguousQuery for several; for none,
// std::runtime_error, saying so when the progress display covers a match (`coveredByProgress`), or
// driver::CoveredQuery when the query names something beneath the top layer. `what` names the kind
// of thing ("control", "switch", "text field").
Target chooseTarget(std::vector<Target> targets, const driver::Query& query, const Layer& layer,
                    bool coveredByProgress, const char* what);

}  // namespace ui::internal
