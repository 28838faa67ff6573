#pragma once
// Reading JUnit XML result files, as the many runners that write them do it: several
// documents in one file, namespace prefixes, outcomes as child elements or as a result or
// status attribute, names escaped twice. The file is streamed, never held as a tree, and read
// as `cat` reads it: a pipe or FIFO is read to its end however slowly its writer writes. Only
// the attributes of test cases are read, so the others can hold anything.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/evidence/test_result.hpp"
#include "core/model/vell_error.hpp"
#include "util/expected.hpp"
#include "util/read_file.hpp"
#include "util/xml_reader.hpp"

namespace vell::evidence {

/// Receives test cases one at a time.
using ResultSink = std::function<void(TestResult&&)>;

/// Hands the test cases of a result file to `sink` in the order they end, without holding
/// them; returns their number. Fails as read_junit does, after the sink may have seen some;
/// once `cancel` (when given) is cancelled, fails with an Io error at once.
model::Result<std::size_t> stream_junit(const std::filesystem::path& path, const ResultSink& sink,
                                        const util::Cancel* cancel = nullptr);

/// The test cases of a result file in the order they end. An unreadable file or one that is
/// not UTF-8 fails with Io; malformed XML (a document cut off with elements open, or holding
/// NUL bytes, included) or a test case without a name with TestResults.
model::Result<std::vector<TestResult>> read_junit(const std::filesystem::path& path);

/// The test cases of a result text, or the message of the first fault.
util::Expected<std::vector<TestResult>, std::string> parse_junit(std::string_view text);

/// The record of one testcase tag from its attributes (local names compared), or
/// "<testcase> without a name attribute".
util::Expected<TestResult, std::string> testcase(std::span<const util::XmlAttribute> attributes);

/// Undoes one level of escaping by the five predefined entities ("&amp;" last, so an entity
/// escaped twice comes out as the entity); numeric references are left alone.
std::string decode_entities(std::string_view text);

}  // namespace vell::evidence
