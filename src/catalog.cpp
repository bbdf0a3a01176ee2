/*
 * Fills a catalog pattern into a text_builder in one left-to-right pass, copying literal text and
 * replacing each braced name with the matching field's text, or with its sign and magnitude.
 */
#include "catalog.hpp"

namespace dmatrix {

void fill(text_builder& w, std::string_view pattern, std::initializer_list<field> fields) {
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t open = pattern.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    // No '{', or a '{' with no '}' after it, puts the rest as it stands.
    if (close == std::string_view::npos) {
      w.put(pattern.substr(at));
      return;
    }
    w.put(pattern.substr(at, open - at));
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    const field* found = nullptr;
    // No break here, so with duplicate names the last field wins.
    for (const field& f : fields)
      if (f.name == name) found = &f;
    if (found == nullptr) {
      w.put(pattern.substr(open, close + 1 - open));
    } else if (found->is_number) {
      if (found->negative) w.put('-');
      w.put_uint(found->magnitude);
    } else {
      w.put(found->text);
    }
    at = close + 1;
  }
}

}  // namespace dmatrix
