#pragma once

#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brenvik::testing {

// Writes a zip archive with the given entries, each deflated and, with a password, encrypted by
// `method` (AES-128 as the build's archive tool does); names are taken as given, hostile ones
// included.
inline void makeRuleArchive(const std::filesystem::path& path,
                            const std::vector<std::pair<std::string, std::string>>& entries,
                            const std::string& password, zip_uint16_t method = ZIP_EM_AES_128) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot create " + path.string());
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_int64_t index = source == nullptr ? -1 : zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0 || (!password.empty() &&
                      zip_file_set_encryption(archive, index, method, password.c_str()) != 0)) {
      zip_discard(archive);
      throw std::runtime_error("cannot add " + name);
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace brenvik::testing
