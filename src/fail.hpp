// Ending the run, and telling the user.  Every failure prints one fixed
// message on standard output and ends the process at once with status 1;
// nothing is passed back to a caller.  A notice goes to standard error and
// leaves the run going.  The texts are the tool's own and are written
// exactly as they stand here.
#pragma once

#include <string_view>

namespace dmatrix {

inline constexpr std::string_view msg_coord_open = "\nArquivo de dados [coord.txt] nao pode ser aberto.\n";
// Followed by the array's name and "[n]." (no line end).
inline constexpr std::string_view msg_no_memory = "\n >>> Memoria insuficiente para ";
inline constexpr std::string_view msg_dmatrix_create = "\nArquivo de dados [dmatrix.txt] nao pode ser criado.\n";
inline constexpr std::string_view msg_dmatrix_write = "\nArquivo de dados [dmatrix.txt] nao pode ser gravado.\n";
inline constexpr std::string_view msg_sqrt = "\nSqrt of nonpositive number\n";

// The notice of a coord.txt that is short or malformed, on standard
// error: the first words, then what was read and where reading stopped,
// then the last words.  It is no failure: the run goes on.
inline constexpr std::string_view note_malformed = "\nArquivo de dados [coord.txt] mal formado: ";
inline constexpr std::string_view note_short = "\nArquivo de dados [coord.txt] incompleto: ";
inline constexpr std::string_view note_unread = " Os valores nao lidos valem 0.\n";

// The warning of a dmatrix.txt that cannot fit, on standard error: the
// first words and the size the file will at least reach, then the free
// space, the file-size limit or both, then the last words.  It is no
// failure either: a file system that compresses may still hold the file.
inline constexpr std::string_view note_no_room = "\nArquivo de dados [dmatrix.txt] nao cabe: tera pelo menos ";
inline constexpr std::string_view note_disk_free = " livres no disco";
inline constexpr std::string_view note_file_limit = "o limite de tamanho de arquivo e ";
inline constexpr std::string_view note_goes_on = ". A gravacao continua.\n";

// Prints `text` on standard error, on a line of its own; the run goes on.
void warn(std::string_view text);

// Prints `text` on standard output, on a line of its own, and ends the
// process (status 1) through the standard exit path, which flushes every
// open stream.
[[noreturn]] void fail(std::string_view text);

}  // namespace dmatrix
