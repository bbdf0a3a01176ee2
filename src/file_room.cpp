#include "file_room.hpp"

#include <charconv>
#include <cstring>
#include <string_view>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#endif

#include "fail.hpp"
#include "units.hpp"

namespace dmatrix {

namespace {

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// `bytes` in units, written at `buf`.
std::string_view in_units(char* buf, std::uint64_t bytes) {
  text_builder t{buf, max_unit_text, 0};
  put_bytes(t, bytes);
  return t.text();
}

// The bytes the process may still write on the file system of `file`, and
// its file-size limit; no_bound where the file is no plain file on a disk,
// where the system cannot say, or where there is no limit.
void bounds(std::FILE* file, std::uint64_t& free, std::uint64_t& limit) {
  free = no_bound;
  limit = no_bound;
#if defined(_WIN32)
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return;
  // dmatrix.txt is in the working folder.  What the caller may use, its
  // quota included.
  ULARGE_INTEGER caller{};
  if (GetDiskFreeSpaceExW(L".", &caller, nullptr, nullptr) != 0) free = caller.QuadPart;
#else
  const int fd = fileno(file);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  struct statvfs vfs {};
  if (fstatvfs(fd, &vfs) == 0) {
    // The blocks free to an ordinary user, as df shows them: those the
    // file system keeps back may be kept for another user than the
    // superuser, or from every user.
    const std::uint64_t blocks = vfs.f_bavail;
    const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    free = unit != 0 && blocks > no_bound / unit ? no_bound : blocks * unit;
  }
  struct rlimit rl {};
  if (getrlimit(RLIMIT_FSIZE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    limit = static_cast<std::uint64_t>(rl.rlim_cur);
  }
#endif
}

}  // namespace

std::size_t no_room_text(char* out, std::uint64_t need, std::uint64_t free, std::uint64_t limit) {
  const bool disk = need > free;
  const bool capped = need > limit;
  if (!disk && !capped) return 0;
  // Each figure in units; all of them with their exact bytes after them
  // when rounding would show the file no larger than a room it lacks.
  char texts[3][max_unit_text];
  const std::string_view need_units = in_units(texts[0], need);
  const std::string_view free_units = in_units(texts[1], free);
  const std::string_view limit_units = in_units(texts[2], limit);
  const bool exact = (disk && free_units == need_units) || (capped && limit_units == need_units);
  const auto figure = [exact](char* p, std::string_view units, std::uint64_t bytes) {
    p = put(p, units);
    if (!exact || bytes < 1000) return p;
    p = put(p, " (");
    p = std::to_chars(p, p + 20, bytes).ptr;
    return put(p, " B)");
  };
  char* p = put(out, note_no_room);
  p = figure(p, need_units, need);
  p = put(p, ", mas ");
  if (disk) {
    p = put(p, "ha ");
    p = figure(p, free_units, free);
    p = put(p, note_disk_free);
    if (capped) p = put(p, " e ");
  }
  if (capped) {
    p = put(p, note_file_limit);
    p = figure(p, limit_units, limit);
  }
  p = put(p, note_goes_on);
  return static_cast<std::size_t>(p - out);
}

void tell_if_no_room(const dmatrix_file& f) {
  std::uint64_t free = no_bound;
  std::uint64_t limit = no_bound;
  bounds(f.file, free, limit);
  char text[max_room_text];
  const std::size_t size = no_room_text(text, f.expected, free, limit);
  if (size != 0) warn(std::string_view(text, size));
}

}  // namespace dmatrix
