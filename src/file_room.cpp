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
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

#if defined(__linux__)
// ext2, ext3 and ext4 share one type.
constexpr std::uint32_t ext_type = 0xEF53;  // EXT2_SUPER_MAGIC
constexpr unsigned cap_sys_resource = 24;   // CAP_SYS_RESOURCE

// Whether the process is in the system's first user namespace, where
// its capabilities are those the file system holds against it: its map
// of user ids is the whole range onto itself.  A system without user
// namespaces has no map, and is that namespace.
bool first_user_namespace() {
  std::FILE* map = std::fopen("/proc/self/uid_map", "re");
  if (map == nullptr) return errno == ENOENT;
  unsigned long inside = 1;
  unsigned long outside = 1;
  unsigned long count = 0;
  const int got = std::fscanf(map, "%lu %lu %lu", &inside, &outside, &count);
  int more = std::fgetc(map);
  while (more == ' ' || more == '\n') more = std::fgetc(map);
  std::fclose(map);
  return got == 3 && inside == 0 && outside == 0 && count == 4294967295UL && more == EOF;
}

// The id the system knows as `id` of the process's user namespace, by
// the map `path` (/proc/self/uid_map or gid_map: lines "inside outside
// count", the outside ids those of the namespace above, the system's
// but for a namespace nested in another): the id itself without user
// namespaces, and UINT32_MAX, no one's, where the map has none for it.
std::uint32_t system_id(const char* path, std::uint32_t id) {
  std::FILE* map = std::fopen(path, "re");
  if (map == nullptr) return errno == ENOENT ? id : UINT32_MAX;
  std::uint32_t found = UINT32_MAX;
  unsigned long inside = 0;
  unsigned long outside = 0;
  unsigned long count = 0;
  while (std::fscanf(map, "%lu %lu %lu", &inside, &outside, &count) == 3) {
    if (id >= inside && id - inside < count) {
      found = static_cast<std::uint32_t>(outside + (id - inside));
      break;
    }
  }
  std::fclose(map);
  return found;
}

// Whether CAP_SYS_RESOURCE is in the process's effective set.
bool has_cap_sys_resource() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[cap_sys_resource / 32].effective >> (cap_sys_resource % 32) & 1U) != 0;
}

// The value of `name` (as "resuid=") among the comma-separated options
// `options`, into `value`; untouched when it is not there.
void option_value(std::string_view options, std::string_view name, std::uint32_t& value) {
  for (std::size_t at = 0; at <= options.size();) {
    const std::size_t end = std::min(options.find(',', at), options.size());
    const std::string_view option = options.substr(at, end - at);
    if (option.substr(0, name.size()) == name && option.size() > name.size()) {
      std::uint64_t v = 0;
      bool digits = true;
      for (const char c : option.substr(name.size())) {
        digits = digits && c >= '0' && c <= '9' && v <= UINT32_MAX;
        v = v * 10 + static_cast<unsigned>(c - '0');
      }
      if (digits && v <= UINT32_MAX) value = static_cast<std::uint32_t>(v);
    }
    at = end + 1;
  }
}

// The reserve's user and group of the file system mounted from `dev`, as
// the options of its mount say them in /proc/self/mountinfo (a line of
// "id parent major:minor root point options [tags] - type source
// super-options"): those given at the mount and those kept in the file
// system alike, the defaults shown by neither.  False when no mount of
// `dev` is found.
bool reserve_owners(dev_t dev, std::uint32_t& resuid, std::uint32_t& resgid) {
  std::FILE* info = std::fopen("/proc/self/mountinfo", "re");
  if (info == nullptr) return false;
  char want[32];
  std::snprintf(want, sizeof want, "%u:%u", static_cast<unsigned>(major(dev)), static_cast<unsigned>(minor(dev)));
  char line[4096];
  bool found = false;
  bool whole = true;  // the line read starts where a line does
  while (!found && std::fgets(line, sizeof line, info) != nullptr) {
    const std::string_view text(line);
    const bool starts = whole;
    whole = !text.empty() && text.back() == '\n';
    // A line too long for the buffer is no mount of ours to read.
    if (!starts || !whole) continue;
    std::string_view rest = text.substr(0, text.size() - 1);
    std::string_view field[3];
    for (std::string_view& f : field) {
      const std::size_t space = rest.find(' ');
      f = rest.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    if (field[2] != want) continue;
    const std::size_t dash = rest.find(" - ");
    if (dash == std::string_view::npos) continue;
    std::string_view after = rest.substr(dash + 3);
    for (int skip = 0; skip < 2; ++skip) {
      const std::size_t space = after.find(' ');
      after = space == std::string_view::npos ? std::string_view() : after.substr(space + 1);
    }
    resuid = 0;
    resgid = 0;
    option_value(after, "resuid=", resuid);
    option_value(after, "resgid=", resgid);
    found = true;
  }
  std::fclose(info);
  return found;
}

// Whether `gid`, as the system knows it, is among the supplementary
// groups of the process.
bool in_groups(std::uint32_t gid) {
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  auto* groups = static_cast<gid_t*>(std::malloc(static_cast<std::size_t>(count) * sizeof(gid_t)));
  if (groups == nullptr) return false;
  const int got = getgroups(count, groups);
  bool in = false;
  for (int k = 0; k < got && !in; ++k) {
    in = system_id("/proc/self/gid_map", static_cast<std::uint32_t>(groups[k])) == gid;
  }
  std::free(groups);
  return in;
}

// Who may write into the reserve of the file system of `st`, of type
// `fs_type`: ext2, ext3 and ext4 keep it for their owners; any other
// type's is not counted.
reserve_facts reserve_of(const struct stat& st, std::uint32_t fs_type) {
  reserve_facts r;
  if (fs_type != ext_type) return r;
  r.rule = reserve_rule::owners;
  r.capable = first_user_namespace() && has_cap_sys_resource();
  r.owners_known = reserve_owners(st.st_dev, r.resuid, r.resgid);
  r.uid = system_id("/proc/self/uid_map", static_cast<std::uint32_t>(geteuid()));
  r.gid = system_id("/proc/self/gid_map", static_cast<std::uint32_t>(getegid()));
  r.in_resgid = in_groups(r.resgid);
  return r;
}
#else
// The BSDs and macOS keep the reserve for the superuser.
reserve_facts reserve_of(const struct stat&, std::uint32_t) {
  reserve_facts r;
  r.rule = reserve_rule::superuser;
  r.root = geteuid() == 0;
  return r;
}
#endif

// Bytes in `blocks` blocks of `unit` bytes, no_bound past what 64 bits hold.
std::uint64_t in_bytes(std::uint64_t blocks, std::uint64_t unit) {
  return unit != 0 && blocks > no_bound / unit ? no_bound : blocks * unit;
}
#endif

}  // namespace

room_facts room_facts_of(std::FILE* file, [[maybe_unused]] std::uint64_t need) {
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
  // may be mounted in a folder of another), by its name; asked only of a
  // file that FAT's bound can stop, for the question is not always a
  // silent one: Wine answers it for a folder of its Z: drive with a line
  // of its own on standard error.
  if (need <= fat_largest) return facts;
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
  facts.reserve = reserve_of(st, facts.fs_type);
#endif
  return facts;
}

bool may_use_reserve(const reserve_facts& r) {
  switch (r.rule) {
    case reserve_rule::none:
      return false;
    case reserve_rule::superuser:
      return r.root;
    case reserve_rule::owners:
      return r.capable ||
             (r.owners_known && (r.uid == r.resuid || (r.resgid != 0 && (r.gid == r.resgid || r.in_resgid))));
  }
  return false;
}

void put_no_room(text_builder& t, std::uint64_t need, const room_facts& facts) {
  // The blocks kept back are room only for a process that may write into
  // them; for any other, the file may not get them.
  const std::uint64_t free = may_use_reserve(facts.reserve) ? facts.free_root : facts.free;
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
  put_no_room(t, f.expected, room_facts_of(f.file, f.expected));
  if (t.size != 0) warn(t.text());
}

}  // namespace dmatrix
