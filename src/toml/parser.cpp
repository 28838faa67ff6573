#include "toml/parser.hpp"

namespace vell::toml {

util::Expected<Document, Error> parse(std::string_view text) {
  return util::unexpected(Error::at("not implemented", Span{0, 0}, text));
}

}  // namespace vell::toml
