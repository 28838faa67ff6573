// The files the documents are checked against (tests/golden/schema/files/<kind>/) as the
// readers see them. A file's name says what both sides make of it:
//   valid_*           read, and valid under the document
//   invalid_*         refused by the reader and by the document
//   reader_rejects_*  refused by the reader only (the document does not check the form)
//   schema_rejects_*  read, but invalid under the document
// The end-to-end suite checks the document's side of the same files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/config/load_config.hpp"
#include "core/evidence/evidence_store.hpp"
#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "core/model/stakeholder_document.hpp"

namespace vell::schema {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The evidence reader takes a repository root; the file is put where it looks.
bool reads_evidence(const fs::path& path) {
  const fs::path root = fs::temp_directory_path() / ("schema-evidence-" + path.stem().string());
  fs::remove_all(root);
  fs::create_directories(root / ".vell");
  fs::copy_file(path, root / ".vell" / "evidence.toml");
  const bool read = evidence::Evidence::load(root).has_value();
  fs::remove_all(root);
  return read;
}

bool reads(const std::string& kind, const fs::path& path) {
  if (kind == "config") return config::load_config(path).has_value();
  if (kind == "evidence") return reads_evidence(path);
  const std::string text = read_text(path);
  if (kind == "requirement") return model::read_requirement(text).has_value();
  if (kind == "need") return model::read_need(text).has_value();
  return model::read_stakeholder(text).has_value();
}

TEST(ReaderAgreement, ReadersAcceptExactlyTheFilesNamedSo) {
  const fs::path root = fs::path(VELL_TEST_DATA) / "golden" / "schema" / "files";
  for (const std::string kind : {"config", "requirement", "need", "stakeholder", "evidence"}) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(root / kind)) {
      const std::string name = entry.path().filename().string();
      const bool expected = name.starts_with("valid_") || name.starts_with("schema_rejects_");
      EXPECT_EQ(reads(kind, entry.path()), expected) << kind << "/" << name;
      ++files;
    }
    EXPECT_GT(files, 0) << kind;
  }
}

}  // namespace
}  // namespace vell::schema
