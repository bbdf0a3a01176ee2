// Whether dmatrix.txt can fit where it is written: before the first
// distance line, the size the file will at least reach (the header and
// 14 bytes a line, known from the point count) against the free space of
// the file system that holds it, the largest file that file system takes
// and the file-size limit of the process, where there are such bounds.
// When it cannot fit, one line on standard error says so with the
// figures; the run goes on as it would without it (a file system that
// compresses may still hold the file, and a write that fails is reported
// as it always is).  A file that is no plain file on a disk (a pipe, a
// device) is not looked at.
//
// What the system says is gathered in one place (room_facts_of) and the
// warning is a function of it alone (put_no_room), so that every case can
// be tried with facts planted in place of a machine that has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dmatrix_file.hpp"
#include "text_builder.hpp"

namespace dmatrix {

// A figure that is not known or does not bind: no limit, say.
inline constexpr std::uint64_t no_bound = UINT64_MAX;

// Whose the blocks a file system keeps back are (those free_root counts
// past free), by the rule the system follows.
enum class reserve_rule : std::uint8_t {
  // No rule known: the blocks count for no one (Windows keeps none back;
  // on Linux, a file system other than ext2, ext3 and ext4, whose f_bfree
  // may count blocks no process can write, as btrfs's does).
  none,
  // The superuser's (the BSDs, macOS).
  superuser,
  // ext2, ext3 and ext4 on Linux: the user resuid's, the group resgid's
  // (but for group 0, the default, which gets none of them), and those of
  // any process that holds CAP_SYS_RESOURCE.
  owners,
};

// What the system says of the process and the reserve of the file
// system that holds the file, for the rule to decide by.
struct reserve_facts {
  reserve_rule rule = reserve_rule::none;
  // superuser: the effective user id is 0.
  bool root = false;
  // owners: CAP_SYS_RESOURCE in the effective set, where the process is
  // in the system's first user namespace (elsewhere it grants nothing
  // outside the namespace, and is not counted).
  bool capable = false;
  // owners: the mount that holds the file was found, so that resuid and
  // resgid are its own (its options as the system shows them, those
  // kept in the file system included; uid 0 and gid 0 where it shows
  // none).  Where not, only `capable` counts.
  bool owners_known = false;
  std::uint32_t resuid = 0;
  std::uint32_t resgid = 0;
  // The process's effective user and group ids, and whether resgid is
  // among its supplementary groups, all as the system knows them (an id
  // of a user namespace taken through its map; UINT32_MAX, no one's,
  // where the map has none).
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  bool in_resgid = false;
};

// What the room check knows of the file and the system it is on; what
// the system does not say stays as it is here, and binds nothing.
struct room_facts {
  // Bytes free to an ordinary user (POSIX: f_bavail, as df shows them;
  // Windows: those the caller may use, its quota included), and bytes
  // free with the blocks the file system keeps back (f_bfree; on Windows
  // the same as `free`), which count as room only where this process may
  // write into them.
  std::uint64_t free = no_bound;
  std::uint64_t free_root = no_bound;
  reserve_facts reserve = {};
  // The process's file-size limit (RLIMIT_FSIZE).
  std::uint64_t file_limit = no_bound;
  // The largest file the file system takes, where the system reports it
  // (Linux: the farthest offset the file may be moved to).
  std::uint64_t fs_largest = no_bound;
  // The file system's type: on Linux statfs's f_type and size in blocks
  // (clusters on FAT); on Windows the name GetVolumeInformationW gives,
  // in ASCII ("" where it has none or none in ASCII).
  std::uint32_t fs_type = 0;
  std::uint64_t fs_blocks = 0;
  char fs_name[16] = {};
};

// Asks the system about `file` (dmatrix.txt, in the working folder),
// which will hold at least `need` bytes; what cannot change the warning
// for that size is not asked (on Windows, the file system's name of a
// file that fits 4 GiB - 1).  Nothing is known of a file that is no plain
// file on a disk.
room_facts room_facts_of(std::FILE* file, std::uint64_t need);

// Whether the process may write into the blocks the file system keeps
// back, as `r` tells.
bool may_use_reserve(const reserve_facts& r);

// The warning for a file of at least `need` bytes where the system says
// `facts`; nothing when the file fits every bound, to the byte.
void put_no_room(text_builder& t, std::uint64_t need, const room_facts& facts);

// The longest warning put_no_room puts.
inline constexpr std::size_t max_room_text = 512;

// Tells the user when the file `f`, which will hold at least f.expected
// bytes, cannot fit.
void tell_if_no_room(const dmatrix_file& f);

}  // namespace dmatrix
