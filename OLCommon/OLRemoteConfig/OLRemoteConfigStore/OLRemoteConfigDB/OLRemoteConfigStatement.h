#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3_stmt;

namespace olcommon {

// One prepared statement of an OLRemoteConfigDatabase. The database's statement cache and the
// result set reading from it share it; the handle is finalized by close() or with the object.
// Used on the database's thread only.
class OLRemoteConfigStatement {
 public:
  // Takes ownership of `statement`.
  explicit OLRemoteConfigStatement(sqlite3_stmt* statement);
  ~OLRemoteConfigStatement();
  OLRemoteConfigStatement(const OLRemoteConfigStatement&) = delete;
  OLRemoteConfigStatement& operator=(const OLRemoteConfigStatement&) = delete;

  // Nothing after close().
  sqlite3_stmt* statement() const { return statement_.get(); }
  // The SQL text it is cached under.
  const std::string& query() const { return query_; }
  void setQuery(std::string query) { query_ = std::move(query); }
  std::int64_t useCount() const { return useCount_; }
  void setUseCount(std::int64_t useCount) { useCount_ = useCount; }
  // True while a result set reads from it.
  bool inUse() const { return inUse_; }
  void setInUse(bool inUse) { inUse_ = inUse; }

  // Finalizes the handle and drops it; SQLite's answer (0 without a handle).
  int close();
  // Resets the handle for its next use; SQLite's answer (0 without a handle).
  int reset();
  // Resets and also clears the bound values, for reuse from the cache.
  void resetForReuse();

  // "<OLRemoteConfigStatement: 0x...> 3 hit(s) for query select ..."
  std::string description() const;

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
  std::string query_;
  std::int64_t useCount_ = 0;
  bool inUse_ = false;
};

}  // namespace olcommon
