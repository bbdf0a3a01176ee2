#include "terminal_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen.hpp"

namespace {

using dmatrix::line_place;
using screen_model::screen;

// What one terminal has been sent, the writes of the line as they would
// reach it, and what its user typed (echoed where the cursor is).
struct terminal {
  std::size_t width;
  line_place at;
  std::string bytes;

  void put(const char* out, std::size_t size) { bytes.append(out, size); }
  void draw(const std::string& text) {
    char out[dmatrix::max_line_bytes];
    put(out, dmatrix::compose_draw(out, text, width, at));
  }
  void erase() {
    char out[dmatrix::max_line_bytes];
    put(out, dmatrix::compose_erase(out, at));
  }
  void erase_at_once() {
    char out[dmatrix::max_line_bytes];
    put(out, dmatrix::compose_erase_at_once(out, width, at));
  }
};

// The longest line there is, and shorter ones, as the run draws them.
const std::string longest = "dmatrix.txt: 999.8 PB de 18.4 EB (5%), 1 B/s, faltam 1000000000:00:00 and more";
const std::string wide = "dmatrix.txt: 8.1 MB de 447.9 MB (1%), 3.7 MB/s, faltam 1:58";
const std::string narrow = "dmatrix.txt: 447.9 MB de 447.9 MB (99%)";

// On every width from 20 to 300 columns, whatever was drawn before: each
// line shows as one line, the start of its text (at least the file's
// name and a figure), whole where it fits;
// and the end of the run, a Ctrl-C (its ^C echoed after the line) or a
// signal with nothing echoed leave the screen blank, nothing wrapped onto
// a line below.
TEST(TerminalLine, LeavesNothingOnAnyWidth) {
  const std::vector<std::vector<std::string>> draws = {
      {wide}, {longest}, {narrow}, {longest, narrow}, {wide, narrow, wide}, {narrow, longest, narrow}};
  const std::vector<std::string> blank = {""};
  for (std::size_t width = 20; width <= 300; ++width) {
    for (const auto& texts : draws) {
      for (const char* end : {"end", "^C", "signal"}) {
        const std::string name = std::to_string(width) + " columns, " + std::to_string(texts.size()) + " lines, " +
                                 texts.back().substr(0, 20) + "..., " + end;
        terminal t{width, {}, ""};
        for (const std::string& text : texts) {
          t.draw(text);
          const std::vector<std::string> shown = screen(t.bytes, width);
          ASSERT_EQ(shown.size(), 1u) << name << ": " << shown.back();
          EXPECT_EQ(text.rfind(shown[0], 0), 0u) << name << ": " << shown[0];
          EXPECT_GE(shown[0].size(), 16u) << name;
          if (text.size() + 3 <= width && text.size() <= dmatrix::max_terminal_line) {
            EXPECT_EQ(shown[0], text) << name;
          }
        }
        if (std::string(end) == "end") {
          t.erase();
        } else {
          if (std::string(end) == "^C") t.bytes += "^C";
          t.erase_at_once();
        }
        EXPECT_EQ(screen(t.bytes, width), blank) << name;
        // Nothing is left to erase after that.
        char out[dmatrix::max_line_bytes];
        EXPECT_EQ(dmatrix::compose_erase(out, t.at), 0u) << name;
      }
    }
  }
}

// A terminal that does not say its width keeps the whole line, and a
// Ctrl-C there is erased as on a terminal as wide as any.
TEST(TerminalLine, NoWidthSaid) {
  terminal t{0, {}, ""};
  t.draw(longest);
  EXPECT_EQ(screen(t.bytes), std::vector<std::string>{longest.substr(0, dmatrix::max_terminal_line)});
  t.draw(narrow);
  t.bytes += "^C";
  t.erase_at_once();
  EXPECT_EQ(screen(t.bytes), std::vector<std::string>{""});
}

}  // namespace
