#include "file_room.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using dmatrix::no_bound;
using dmatrix::room_facts;

const std::string head = "\nArquivo de dados [dmatrix.txt] nao cabe: tera pelo menos ";
const std::string tail = ". A gravacao continua.\n";

struct room_case {
  const char* name;
  std::uint64_t need;
  room_facts facts;
  std::string text;  // empty: no warning
};

void expect_warnings(const room_case* begin, const room_case* end) {
  for (const room_case* c = begin; c != end; ++c) {
    char buf[dmatrix::max_room_text];
    dmatrix::text_builder t = dmatrix::build_in(buf);
    dmatrix::put_no_room(t, c->need, c->facts);
    EXPECT_EQ(std::string(t.text()), c->text) << c->name;
    EXPECT_LT(t.size, sizeof buf) << c->name << ": the text may have been cut";
  }
}

// Which bound is named: the free space, the limit or both; nothing when
// the file fits both, to the byte; exact bytes when the rounded figures
// would look alike.
TEST(FileRoom, TheWarning) {
  const room_case cases[] = {
      {"fits to the byte", 1117219, {.free = 1117219, .free_root = 1117219, .file_limit = 1117219}, ""},
      {"nothing known", 1117219, {}, ""},
      {"a byte short", 1117219, {.free = 1117218, .free_root = 1117218},
       head + "1.1 MB (1117219 B). Ha 1.1 MB (1117218 B) livres no disco" + tail},
      {"a small disk", 1117219, {.free = 61440, .free_root = 61440},
       head + "1.1 MB. Ha 61.4 kB livres no disco" + tail},
      {"a limit of a block", 1117219, {.file_limit = 512},
       head + "1.1 MB. O limite de tamanho de arquivo e 512 B" + tail},
      {"a limit of a megabyte", 69999300019, {.free = 83900000000, .free_root = 83900000000, .file_limit = 1075200},
       head + "70.0 GB. O limite de tamanho de arquivo e 1.1 MB" + tail},
      {"the disk and the limit", 70000000000000019,
       {.free = 83900000000, .free_root = 83900000000, .file_limit = 10240000},
       head + "70.0 PB. Ha 83.9 GB livres no disco. O limite de tamanho de arquivo e 10.2 MB" + tail},
      {"both alike once rounded", 1117219, {.free = 1075200, .free_root = 1075200, .file_limit = 512},
       head + "1.1 MB (1117219 B). Ha 1.1 MB (1075200 B) livres no disco. O limite de tamanho de arquivo e 512 B" +
           tail},
      {"no room at all", UINT64_MAX, {.free = 0, .free_root = 0, .file_limit = 0},
       head + "18.4 EB. Ha 0 B livres no disco. O limite de tamanho de arquivo e 0 B" + tail},
  };
  expect_warnings(std::begin(cases), std::end(cases));
}

// The blocks kept back count as room only for a process that may write
// into them, and the warning then gives the free space it has: on ext4,
// their owners' (resuid, and resgid unless it is group 0) and a process
// that holds CAP_SYS_RESOURCE; elsewhere the superuser's, or no one's
// where the rule is not known.  Free 5.7 MB to users, 13.6 MB with the
// reserve (a 16 MiB ext4 with half of it kept back), a file of 7.1 MB.
TEST(FileRoom, TheReserve) {
  using dmatrix::reserve_facts;
  using dmatrix::reserve_rule;
  const std::uint64_t need = 7051524;
  const std::string warned = head + "7.1 MB. Ha 5.7 MB livres no disco" + tail;
  const auto on_ext4 = [](std::uint32_t uid, std::uint32_t gid, std::uint32_t resuid, std::uint32_t resgid) {
    return reserve_facts{.rule = reserve_rule::owners,
                         .owners_known = true,
                         .resuid = resuid,
                         .resgid = resgid,
                         .uid = uid,
                         .gid = gid};
  };
  reserve_facts capable = on_ext4(0, 0, 65534, 65534);
  capable.capable = true;
  reserve_facts supplementary = on_ext4(1000, 1000, 0, 100);
  supplementary.in_resgid = true;
  reserve_facts group_root = on_ext4(1000, 1000, 0, 0);
  group_root.in_resgid = true;
  reserve_facts unknown_mount = on_ext4(0, 0, 0, 0);
  unknown_mount.owners_known = false;
  reserve_facts unknown_mount_capable = unknown_mount;
  unknown_mount_capable.capable = true;
  const struct {
    const char* name;
    std::uint64_t need;
    reserve_facts reserve;
    std::string text;
  } cases[] = {
      {"root on ext4, the default reserve", need, on_ext4(0, 0, 0, 0), ""},
      {"root on ext4, past the reserve too", 20000000, on_ext4(0, 0, 0, 0),
       head + "20.0 MB. Ha 13.6 MB livres no disco" + tail},
      {"root on ext4 with resuid another user's", need, on_ext4(0, 0, 65534, 65534), warned},
      {"root with resuid another user's, and the capability", need, capable, ""},
      {"another user, the default reserve", need, on_ext4(1000, 1000, 0, 0), warned},
      {"the user resuid names", need, on_ext4(65534, 65534, 65534, 65534), ""},
      {"a user of the group resgid names", need, on_ext4(1000, 100, 0, 100), ""},
      {"a user with resgid among its groups", need, supplementary, ""},
      {"a user of group 0, the default resgid", need, on_ext4(1000, 0, 0, 0), warned},
      {"a user with group 0 among its groups", need, group_root, warned},
      {"root, the mount not found", need, unknown_mount, warned},
      {"root, the mount not found, with the capability", need, unknown_mount_capable, ""},
      {"the superuser where the reserve is its own", need, {.rule = reserve_rule::superuser, .root = true}, ""},
      {"a user where the reserve is the superuser's", need, {.rule = reserve_rule::superuser, .root = false}, warned},
      {"root where no rule is known", need, {.root = true, .capable = true, .owners_known = true}, warned},
  };
  for (const auto& c : cases) {
    room_case room{c.name, c.need, {.free = 5672960, .free_root = 13635584, .reserve = c.reserve}, c.text};
    expect_warnings(&room, &room + 1);
  }
}

// The largest file of the file system: FAT's by its type, as Linux gives
// it (FAT32 by its clusters) or as Windows names it, whatever else is
// known; any other's where the system reports it, without a name; and
// all three bounds in a list.
TEST(FileRoom, TheLargestFile) {
  constexpr std::uint32_t fat = 0x4d44;
  constexpr std::uint64_t stick = 30000000000;  // a stick's free space
  const std::uint64_t four_gib = std::uint64_t{1} << 32;
  const std::string fat32_line = "O maior arquivo que o sistema de arquivos FAT32 aceita e ";
  const room_case cases[] = {
      {"25 000 points on a FAT32 stick (Linux)", 4374825021,
       {.free = stick, .free_root = stick, .fs_type = fat, .fs_blocks = 915000},
       head + "4.4 GB. " + fat32_line + "4.3 GB" + tail},
      {"the same on Windows", 4374825021, {.free = stick, .free_root = stick, .fs_name = "FAT32"},
       head + "4.4 GB. " + fat32_line + "4.3 GB" + tail},
      {"a FAT16 by its clusters (Linux)", 4374825021,
       {.free = stick, .free_root = stick, .fs_type = fat, .fs_blocks = 65524},
       head + "4.4 GB. O maior arquivo que o sistema de arquivos FAT aceita e 4.3 GB" + tail},
      {"a FAT16 as Windows names it", 4374825021, {.fs_name = "FAT"},
       head + "4.4 GB. O maior arquivo que o sistema de arquivos FAT aceita e 4.3 GB" + tail},
      {"4 GiB - 1 fits FAT32", four_gib - 1, {.fs_type = fat, .fs_blocks = 915000}, ""},
      {"4 GiB does not", four_gib, {.fs_type = fat, .fs_blocks = 915000},
       head + "4.3 GB (4294967296 B). " + fat32_line + "4.3 GB (4294967295 B)" + tail},
      {"FAT, as far as the seek goes too", four_gib, {.fs_largest = four_gib - 1, .fs_type = fat, .fs_blocks = 915000},
       head + "4.3 GB (4294967296 B). " + fat32_line + "4.3 GB (4294967295 B)" + tail},
      {"exFAT has no such bound", 4374825021, {.fs_name = "exFAT"}, ""},
      {"nor has NTFS", 4374825021, {.fs_name = "NTFS"}, ""},
      {"nor a name that only starts alike", 4374825021, {.fs_name = "FAT32X"}, ""},
      {"a file system whose largest file the system reports", 17300000000, {.fs_largest = 17247252480},
       head + "17.3 GB. O maior arquivo que o sistema de arquivos aceita e 17.2 GB" + tail},
      {"FAT32 and the file-size limit", 4374825021,
       {.free = stick, .free_root = stick, .file_limit = 1048576, .fs_type = fat, .fs_blocks = 915000},
       head + "4.4 GB. " + fat32_line + "4.3 GB. O limite de tamanho de arquivo e 1.0 MB" + tail},
      {"every bound", 5487804021,
       {.free = 5366480896, .free_root = 5366480896, .file_limit = 1048576, .fs_type = fat, .fs_blocks = 163774},
       head + "5.5 GB. Ha 5.4 GB livres no disco. " + fat32_line +
           "4.3 GB. O limite de tamanho de arquivo e 1.0 MB" + tail},
      {"every bound, with exact bytes: the longest warning", UINT64_MAX,
       {.free = UINT64_MAX - 1,
        .free_root = UINT64_MAX - 1,
        .file_limit = UINT64_MAX - 2,
        .fs_largest = UINT64_MAX - 3,
        .fs_name = "FAT32"},
       head + "18.4 EB (18446744073709551615 B). Ha 18.4 EB (18446744073709551614 B) livres no disco. " +
           fat32_line + "4.3 GB (4294967295 B). O limite de tamanho de arquivo e 18.4 EB (18446744073709551613 B)" +
           tail},
  };
  expect_warnings(std::begin(cases), std::end(cases));
}

}  // namespace
