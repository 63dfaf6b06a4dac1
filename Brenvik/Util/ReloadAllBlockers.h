#pragma once

namespace brenvik {

// Rebuilds every blocker kind, then asks Safari to reload all six under one progress display
// ("Safari正在处理规则"). The requests go out together after 1.0 s from a global queue; once all
// have answered, the display shows the first failure in kind order (a rebuild that wrote nothing,
// else Safari's error) or "处理完成", with the signals of a single reload, and goes away 1.5 s
// later. For changes that concern every blocker, such as the user's allow list. Main thread.
void rebuildAndReloadAllBlockers();

}  // namespace brenvik
