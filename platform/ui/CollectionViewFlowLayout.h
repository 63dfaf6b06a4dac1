#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

enum class ScrollDirection { vertical, horizontal };

class CollectionViewLayout {
 public:
  virtual ~CollectionViewLayout() = default;
};

// Items in lines: along the width for vertical scrolling, along the height for horizontal.
class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  ScrollDirection scrollDirection = ScrollDirection::vertical;
  Size itemSize{50, 50};
  Size estimatedItemSize;
  double minimumLineSpacing = 10;
  double minimumInteritemSpacing = 10;
  EdgeInsets sectionInset;
};

}  // namespace ui
