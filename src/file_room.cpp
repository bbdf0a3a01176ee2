#include "file_room.hpp"

#include <string_view>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/vfs.h>

#include <cerrno>
#include <limits>
#endif

#include "fail.hpp"
#include "units.hpp"

namespace dmatrix {

namespace {

// FAT keeps a file's size in 32 bits, whatever the volume: no file of
// 4 GiB or more.  Linux gives every FAT (vfat, msdos) the one type; a FAT
// of more clusters than a FAT16 can count is a FAT32.  Windows names the
// file system itself: FAT32, or FAT for FAT12 and FAT16.  exFAT has no
// such bound.
constexpr std::uint32_t fat_type = 0x4d44;  // MSDOS_SUPER_MAGIC
constexpr std::uint64_t fat_largest = 0xFFFFFFFF;
constexpr std::uint64_t fat16_most_clusters = 65524;

// The largest file the file system takes, and its name where the warning
// gives it.
struct fs_bound {
  std::uint64_t largest = no_bound;
  std::string_view name;
};

fs_bound fs_bound_of(const room_facts& facts) {
  fs_bound fs{facts.fs_largest, {}};
  std::string_view given(facts.fs_name, sizeof facts.fs_name);
  given = given.substr(0, given.find('\0'));
  if (facts.fs_type == fat_type) {
    fs.name = facts.fs_blocks > fat16_most_clusters ? "FAT32" : "FAT";
  } else if (given == "FAT32" || given == "FAT") {
    fs.name = given;
  }
  if (!fs.name.empty() && fat_largest < fs.largest) fs.largest = fat_largest;
  return fs;
}

#if !defined(_WIN32)
#if defined(__linux__)
// The largest file the file system of `fd` takes.  Linux moves a file's
// offset no farther than the largest size the file system allows that
// file, and refuses a write past it the same way: FAT at 4 GiB - 1, a file
// without extents on ext2, ext3 or ext4 (16 GiB with 1 KiB blocks), ext4
// at 2^32 blocks, a network share whose server takes no large files.  It
// has no call that says the size, and a file system's type alone does not
// fix it (ext4's depends on how it was made, and fpathconf's
// _PC_FILESIZEBITS is a guess from the type that claims 32 bits for any
// type it does not know), so the farthest offset is searched for, one
// seek at a time.  A file system that checks no offset takes any size.
// The file's own offset is put back: the run writes from it.
std::uint64_t largest_file(int fd) {
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0) return no_bound;
  off_t good = at;
  off_t bad = std::numeric_limits<off_t>::max();
  std::uint64_t largest = no_bound;
  if (lseek(fd, bad, SEEK_SET) < 0 && errno == EINVAL) {
    while (bad - good > 1) {
      const off_t mid = good + (bad - good) / 2;
      if (lseek(fd, mid, SEEK_SET) >= 0) {
        good = mid;
      } else if (errno == EINVAL) {
        bad = mid;
      } else {
        break;  // some other refusal: nothing is known
      }
    }
    if (bad - good == 1) largest = static_cast<std::uint64_t>(good);
  }
  // Where the file was, which the system accepted a moment ago; should it
  // not take it back, the run could not write the file where it belongs.
  if (lseek(fd, at, SEEK_SET) != at) fail(msg_dmatrix_write);
  return largest;
}
#endif

// Bytes in `blocks` blocks of `unit` bytes, no_bound past what 64 bits hold.
std::uint64_t in_bytes(std::uint64_t blocks, std::uint64_t unit) {
  return unit != 0 && blocks > no_bound / unit ? no_bound : blocks * unit;
}
#endif

}  // namespace

room_facts room_facts_of(std::FILE* file) {
  room_facts facts;
#if defined(_WIN32)
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return facts;
  // dmatrix.txt is in the working folder.  What the caller may use, its
  // quota included; Windows keeps nothing back for an administrator.
  ULARGE_INTEGER caller{};
  if (GetDiskFreeSpaceExW(L".", &caller, nullptr, nullptr) != 0) {
    facts.free = caller.QuadPart;
    facts.free_root = caller.QuadPart;
  }
  // The file system of the volume that holds the working folder (which
  // may be mounted in a folder of another), by its name.
  wchar_t volume[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetVolumePathNameW(L".", volume, MAX_PATH + 1) != 0 &&
      GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1) != 0) {
    constexpr std::size_t most = sizeof facts.fs_name - 1;
    std::size_t i = 0;
    while (i < most && name[i] >= 0x20 && name[i] < 0x7F) {
      facts.fs_name[i] = static_cast<char>(name[i]);
      ++i;
    }
    // A name cut short, or not in ASCII, is no name the check knows.
    if (name[i] != 0) facts.fs_name[0] = '\0';
  }
#else
  const int fd = fileno(file);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return facts;
  struct statvfs vfs {};
  if (fstatvfs(fd, &vfs) == 0) {
    // The blocks free to every user, as df shows them, and those with
    // the blocks kept back for the superuser.
    const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    facts.free = in_bytes(vfs.f_bavail, unit);
    facts.free_root = in_bytes(vfs.f_bfree, unit);
  }
  facts.root = geteuid() == 0;
  struct rlimit rl {};
  if (getrlimit(RLIMIT_FSIZE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    facts.file_limit = static_cast<std::uint64_t>(rl.rlim_cur);
  }
#if defined(__linux__)
  struct statfs fs {};
  if (fstatfs(fd, &fs) == 0) {
    // f_type's width differs between processors; the types are 32 bits.
    facts.fs_type = static_cast<std::uint32_t>(fs.f_type);
    facts.fs_blocks = fs.f_blocks;
  }
  facts.fs_largest = largest_file(fd);
#endif
#endif
  return facts;
}

void put_no_room(text_builder& t, std::uint64_t need, const room_facts& facts) {
  // The superuser may write into the blocks kept back for it.  Where the
  // file system keeps them for someone else, or the system withholds
  // them from this process, the file may not get them: the warning is
  // then missed, and a full disk is reported when it comes, but a file
  // that fits is never warned of.
  const std::uint64_t free = facts.root ? facts.free_root : facts.free;
  const fs_bound fs = fs_bound_of(facts);
  const bool disk = need > free;
  const bool too_large = need > fs.largest;
  const bool capped = need > facts.file_limit;
  if (!disk && !too_large && !capped) return;
  // Each figure in units; all of them with their exact bytes after them
  // when rounding would show the file no larger than a bound it passes.
  char texts[4][max_unit_text];
  const auto in_units = [&texts](int i, std::uint64_t bytes) {
    text_builder u = build_in(texts[i]);
    put_bytes(u, bytes);
    return u.text();
  };
  const std::string_view need_units = in_units(0, need);
  const std::string_view free_units = in_units(1, free);
  const std::string_view largest_units = in_units(2, fs.largest);
  const std::string_view limit_units = in_units(3, facts.file_limit);
  const bool exact = (disk && free_units == need_units) || (too_large && largest_units == need_units) ||
                     (capped && limit_units == need_units);
  // A figure's text, with its exact bytes where they are needed.
  char figures[4][max_unit_text + sizeof " (18446744073709551615 B)"];
  const auto figure = [&figures, exact](int i, std::string_view units, std::uint64_t bytes) {
    text_builder u = build_in(figures[i]);
    u.put(units);
    if (exact && bytes >= 1000) {
      u.put(" (");
      u.put_uint(bytes);
      u.put(" B)");
    }
    return u.text();
  };
  // One sentence for the size, one for each bound it passes.
  fill(t, room_head, {{"size", figure(0, need_units, need)}});
  if (disk) {
    t.put(' ');
    fill(t, room_disk, {{"free", figure(1, free_units, free)}});
  }
  if (too_large) {
    t.put(' ');
    fill(t, fs.name.empty() ? room_fs : room_fs_named,
         {{"fs", fs.name}, {"largest", figure(2, largest_units, fs.largest)}});
  }
  if (capped) {
    t.put(' ');
    fill(t, room_file_limit, {{"limit", figure(3, limit_units, facts.file_limit)}});
  }
  t.put(' ');
  fill(t, room_goes_on);
  t.put('\n');
}

void tell_if_no_room(const dmatrix_file& f) {
  char text[max_room_text];
  text_builder t = build_in(text);
  put_no_room(t, f.expected, room_facts_of(f.file));
  if (t.size != 0) warn(t.text());
}

}  // namespace dmatrix
