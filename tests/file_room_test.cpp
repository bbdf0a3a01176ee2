#include "file_room.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using dmatrix::no_bound;

// Which bound is named: the free space, the limit or both; nothing when
// the file fits both, to the byte; exact bytes when the rounded figures
// would look alike.
TEST(FileRoom, TheWarning) {
  const std::string head = "\nArquivo de dados [dmatrix.txt] nao cabe: tera pelo menos ";
  const std::string tail = ". A gravacao continua.\n";
  struct room_case {
    std::uint64_t need, free, limit;
    std::string text;  // empty: no warning
  };
  const room_case cases[] = {
      {1117219, 1117219, 1117219, ""},
      {1117219, no_bound, no_bound, ""},
      {1117219, 1117218, no_bound,
       head + "1.1 MB (1117219 B), mas ha 1.1 MB (1117218 B) livres no disco" + tail},
      {1117219, 61440, no_bound, head + "1.1 MB, mas ha 61.4 kB livres no disco" + tail},
      {1117219, no_bound, 512, head + "1.1 MB, mas o limite de tamanho de arquivo e 512 B" + tail},
      {69999300019, 83900000000, 1075200,
       head + "70.0 GB, mas o limite de tamanho de arquivo e 1.1 MB" + tail},
      {70000000000000019, 83900000000, 10240000,
       head + "70.0 PB, mas ha 83.9 GB livres no disco e o limite de tamanho de arquivo e 10.2 MB" +
           tail},
      {1117219, 1075200, 512,
       head +
           "1.1 MB (1117219 B), mas ha 1.1 MB (1075200 B) livres no disco e o limite de tamanho de "
           "arquivo e "
           "512 B" +
           tail},
      {UINT64_MAX, 0, 0,
       head + "18.4 EB, mas ha 0 B livres no disco e o limite de tamanho de arquivo e 0 B" + tail},
  };
  for (const auto& c : cases) {
    char buf[dmatrix::max_room_text];
    const std::size_t size = dmatrix::no_room_text(buf, c.need, c.free, c.limit);
    EXPECT_EQ(std::string(buf, size), c.text) << c.need << " " << c.free << " " << c.limit;
  }
}

}  // namespace
