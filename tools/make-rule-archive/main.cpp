// Builds the application's rule archive: each given list file is stored, deflated and encrypted
// with the archive password, as "BlockRules/<file name>".
//
//   make-rule-archive OUTPUT.zip LIST.json...
//   make-rule-archive --help
//
// Every list must be a JSON array. Later files replace earlier ones of the same name, so that
// generated lists can stand in for hand-written ones.

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "Brenvik/Util/ArchivePassword.h"
#include "Brenvik/Util/JsonArrayScanner.h"

namespace fs = std::filesystem;

namespace {

// Entries carry a fixed modification time so that the archive's listing does not depend on when it
// was built.
constexpr time_t kEntryTime = 1577836800;  // 2020-01-01 00:00:00 UTC

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(contents).str();
}

bool addEntry(zip_t* archive, const std::string& name, const std::string& bytes,
              const std::string& password) {
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (source == nullptr) return false;
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  return zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 9) == 0 &&
         zip_file_set_encryption(archive, index, ZIP_EM_AES_128, password.c_str()) == 0 &&
         zip_file_set_mtime(archive, index, kEntryTime, 0) == 0;
}

constexpr const char* kUsage =
    "usage: make-rule-archive OUTPUT.zip LIST.json...\n"
    "       make-rule-archive --help\n"
    "Packs each list, a JSON array, into OUTPUT.zip as \"BlockRules/<file name>\", deflated and encrypted\n"
    "with the app's archive password; a later list replaces an earlier one of the same name.\n";

int fail(const std::string& message) {
  std::cerr << "make-rule-archive: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc < 3) {
    std::cerr << "make-rule-archive: an archive and at least one list are needed\n" << kUsage;
    return 1;
  }
  const fs::path output = argv[1];

  // Entry name -> contents; the buffers must outlive the archive until it is closed.
  std::map<std::string, std::string> entries;
  for (int i = 2; i < argc; ++i) {
    const fs::path list = argv[i];
    std::optional<std::string> bytes = readFile(list);
    if (!bytes) return fail("cannot read " + list.string());
    if (!brenvik::scanJsonArray(*bytes)) return fail(list.string() + " is not a JSON array");
    entries["BlockRules/" + list.filename().string()] = std::move(*bytes);
  }

  const fs::path partial = output.string() + ".partial";
  fs::remove(partial);
  int error = 0;
  zip_t* archive = zip_open(partial.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (archive == nullptr) return fail("cannot create " + partial.string());
  const std::string password = brenvik::ruleArchivePassword();
  for (const auto& [name, bytes] : entries) {
    if (!addEntry(archive, name, bytes, password)) {
      std::string reason = zip_strerror(archive);
      zip_discard(archive);
      return fail("cannot add " + name + ": " + reason);
    }
  }
  if (zip_close(archive) != 0) {
    std::string reason = zip_strerror(archive);
    zip_discard(archive);
    fs::remove(partial);
    return fail("cannot write " + partial.string() + ": " + reason);
  }
  std::error_code renameError;
  fs::rename(partial, output, renameError);
  if (renameError) return fail("cannot replace " + output.string() + ": " + renameError.message());
  return 0;
}
