/*
 * Exercises the collection through its public calls, starting from three elements under the keys
 * a, b and c. A table of changes checks that order, keys and both maps agree afterwards. One round
 * trip through the archive then has to preserve the result, and damaged archives have to come back
 * empty with a log line each.
 */
#include "Notivo/OLHashArray.h"

#include <gtest/gtest.h>

#include "Notivo/testing/PushTest.h"
#include "platform/foundation/KeyedArchive.h"

namespace notivo {
namespace {

// Each element is the upper-case form of its key, which lets the table test work out a key from
// the element alone.
OLHashArray abc() {
  OLHashArray array;
  array.addObject("A", "a");
  array.addObject("B", "b");
  array.addObject("C", "c");
  return array;
}

TEST(OLHashArrayTest, RemovalsKeepPositionsDenseAndKeysFindTheirElements) {
  struct Case {
    std::string name;
    std::function<void(OLHashArray&)> change;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {"removing the first moves the others down", [](OLHashArray& a) { a.removeObjectForKey("a"); }, {"B", "C"}},
      {"removing the last leaves the others", [](OLHashArray& a) { a.removeObjectAtIndex(2); }, {"A", "B"}},
      {"removing the middle by position", [](OLHashArray& a) { a.removeObjectAtIndex(1); }, {"A", "C"}},
      {"a missing key or a bad position changes nothing",
       [](OLHashArray& a) {
         a.removeObjectForKey("z");
         a.removeObjectAtIndex(3);
       },
       {"A", "B", "C"}},
      {"adding under a key replaces in place", [](OLHashArray& a) { a.addObject("B2", "b"); }, {"A", "B2", "C"}},
      {"a null object is not added", [](OLHashArray& a) { a.addObject(nullptr, "d"); }, {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OLHashArray array = abc();
    c.change(array);
    // Fatal on a mismatch, because the loop below dereferences an element for each expected
    // position.
    ASSERT_EQ(array.count(), c.order.size());
    for (std::size_t i = 0; i < c.order.size(); ++i) {
      const std::string element = array.objectAtIndex(i)->get<std::string>();
      EXPECT_EQ(element, c.order[i]);
      // Only the first letter counts, so the replaced element "B2" is still looked up under "b".
      const std::string key(1, static_cast<char>(std::tolower(element[0])));
      EXPECT_EQ(array.objectForKey(key), element) << "key " << key;
    }
    EXPECT_FALSE(array.objectAtIndex(c.order.size()));
    const nlohmann::json coded = array.encodeWithCoder();
    // The map sizes reveal a stale entry that lookups by key and position would not show.
    EXPECT_EQ(coded["dictForIdKey"].size(), c.order.size());
    EXPECT_EQ(coded["dictForKeyID"].size(), c.order.size());
  }
}

TEST(OLHashArrayTest, AnArchiveReadBackKeepsOrderAndKeys) {
  OLHashArray array = abc();
  // Removing first means the archive holds renumbered positions, with b at 0, and not just those
  // given on adding.
  array.removeObjectForKey("a");
  array.addObject(nlohmann::json{{"msg_id", "m"}}, "d");
  const OLHashArray back = OLHashArray::unarchived(array.archivedData());
  EXPECT_EQ(back.description(), array.description());
  EXPECT_EQ(back.objectForKey("d"), (nlohmann::json{{"msg_id", "m"}}));
  EXPECT_EQ(back.encodeWithCoder()["dictForIdKey"], (nlohmann::json{{"0", "b"}, {"1", "c"}, {"2", "d"}}));
}

class OLHashArrayArchiveTest : public testing::PushTest {};

TEST_F(OLHashArrayArchiveTest, ABadArchiveIsEmptyWithALogLine) {
  nlohmann::json disagreeing = abc().encodeWithCoder();
  // Now "b" maps to 2 while position 1 still names "b"; sizes and types are right, so only the
  // cross-check can refuse it.
  disagreeing["dictForKeyID"]["b"] = 2;
  nlohmann::json outOfRange = abc().encodeWithCoder();
  // Position 7 is past the three elements although the number of entries is right.
  outOfRange["dictForIdKey"] = {{"0", "a"}, {"1", "b"}, {"7", "c"}};
  for (const std::string& bytes : {std::string("not an archive"), foundation::archivedData(disagreeing),
                                   foundation::archivedData(outOfRange),
                                   foundation::archivedData(nlohmann::json::array({1, 2}))}) {
    EXPECT_EQ(OLHashArray::unarchived(bytes).count(), 0u);
  }
  // One line for each of the four archives, including the one that could not be read at all.
  EXPECT_EQ(logManager_.linesWithFormat("push_hasharray_error1").size(), 4u);
}

}  // namespace
}  // namespace notivo
