#include "catalog.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The formatter fills every field by its name, wherever and however often
// it stands, and shows a field it was not given as it stands.
TEST(Catalog, FillPutsEachFieldByName) {
  const struct {
    const char* pattern;
    std::string filled;
  } cases[] = {
      {"no fields", "no fields"},
      {"{a} and {b}, {a} again", "text and -7, text again"},
      {"{big} {least}", "18446744073709551615 -9223372036854775808"},
      {"{missing} stays", "{missing} stays"},
      {"an open { brace", "an open { brace"},
      {"{a}{b}", "text-7"},
      // A field's value is put as it is, never filled again: a byte '{'
      // of the file shown in a phrase stays itself.
      {"at {brace}", "at {b}"},
  };
  for (const auto& c : cases) {
    char buf[128];
    dmatrix::text_builder w = dmatrix::build_in(buf);
    dmatrix::fill(w, c.pattern,
                  {{"a", "text"}, {"b", -7}, {"big", UINT64_MAX}, {"least", INT64_MIN}, {"brace", "{b}"}});
    EXPECT_EQ(std::string(w.text()), c.filled) << c.pattern;
  }
}

// What does not fit is left out, and the buffer never overrun: a message
// may be composed into the least room there is.
TEST(Catalog, FillStopsAtTheEndOfItsBuffer) {
  char buf[12];
  dmatrix::text_builder w = dmatrix::build_in(buf);
  dmatrix::fill(w, dmatrix::msg_no_memory, {{"array", "cx"}, {"n", -5}});
  EXPECT_EQ(std::string(w.text()), "\n >>> Memori");
}

}  // namespace
