/*
 * Maintains a layer's ordered list of shared sublayers, in which a layer appears at most once
 * because each insertion removes it first.
 */
#include "platform/ui/Layer.h"

#include <algorithm>

namespace ui {

void Layer::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), sublayers_.size()); }

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
  if (!layer || layer.get() == this) return;
  removeSublayer(*layer);
  // The index counts positions after that removal, and the clamp turns one that is too large into
  // an append: re-adding A to [A, B] asks for 2, gets 1 and gives [B, A].
  sublayers_.insert(sublayers_.begin() + std::min(index, sublayers_.size()), std::move(layer));
}

void Layer::removeSublayer(const Layer& layer) {
  std::erase_if(sublayers_, [&](const std::shared_ptr<Layer>& l) { return l.get() == &layer; });
}

}  // namespace ui
