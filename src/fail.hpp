// Ending the run, and telling the user.  Every failure prints one fixed
// message on standard output and ends the process at once with status 1;
// nothing is passed back to a caller.  A notice goes to standard error and
// leaves the run going.  The texts of the messages, the notices and the
// warnings are the tool's own and are written exactly as they stand here;
// the progress line, redrawn in place and never kept, has its few words
// in progress.cpp.
#pragma once

#include <string_view>

namespace dmatrix {

inline constexpr std::string_view msg_coord_open = "\nArquivo de dados [coord.txt] nao pode ser aberto.\n";
// Followed by the array's name and "[n]." (no line end).
inline constexpr std::string_view msg_no_memory = "\n >>> Memoria insuficiente para ";
inline constexpr std::string_view msg_dmatrix_create = "\nArquivo de dados [dmatrix.txt] nao pode ser criado.\n";
inline constexpr std::string_view msg_dmatrix_write = "\nArquivo de dados [dmatrix.txt] nao pode ser gravado.\n";
inline constexpr std::string_view msg_sqrt = "\nSqrt of nonpositive number\n";

// The notice of a coord.txt that is short or malformed, or holds a value
// that the reads could not keep, on standard error.  It is no failure:
// the run goes on.  Its first words, then what was read, the value whose
// text is wrong or whose value was lost, what is wrong and where (or
// where numbers after the last point begin), a hint for the common slips,
// what the reads after it did, and the last words.
// Every word of it stands here; coord_notice.cpp puts in only the numbers
// and places, a byte of the file, an infinity's sign, and the punctuation
// between the parts (", ", "; ", ": ", the quotes around a byte and the
// point before the last words).
inline constexpr std::string_view note_malformed = "\nArquivo de dados [coord.txt] mal formado: ";
inline constexpr std::string_view note_short = "\nArquivo de dados [coord.txt] incompleto: ";
inline constexpr std::string_view note_out_of_range = "\nArquivo de dados [coord.txt] com valor fora do alcance: ";
inline constexpr std::string_view note_no_header = "nenhum valor do cabecalho lido";
inline constexpr std::string_view note_n_is = "n = ";
inline constexpr std::string_view note_header_values = " de 3 valores do cabecalho";
inline constexpr std::string_view note_and = " e ";
inline constexpr std::string_view note_read = " lidos";
inline constexpr std::string_view note_of = " de ";
inline constexpr std::string_view note_points = " pontos lidos";
inline constexpr std::string_view note_extra = ", mas ha dados apos o cabecalho (falta a linha do cabecalho?)";
inline constexpr std::string_view note_n = "n";
inline constexpr std::string_view note_aux_int = "o inteiro do cabecalho";
inline constexpr std::string_view note_aux_real = "o real do cabecalho";
inline constexpr std::string_view note_x = "o x do ponto ";
inline constexpr std::string_view note_y = "o y do ponto ";
inline constexpr std::string_view note_failed = " nao pode ser lido";
inline constexpr std::string_view note_ran_on = " termina sem espaco";
inline constexpr std::string_view note_bare_exponent = " tem um expoente sem algarismos";
inline constexpr std::string_view note_cut = " foi cortado";
inline constexpr std::string_view note_too_large = " e grande demais para a precisao simples";
inline constexpr std::string_view note_negative = " e negativo";
inline constexpr std::string_view note_data_follow = "os dados seguem";
// A number after the n-th point: the first words of that part, the
// points read, then where the number is.
inline constexpr std::string_view note_surplus = "o arquivo tem mais numeros que os ";
inline constexpr std::string_view note_surplus_points = " pontos pedem; o primeiro a mais esta";
inline constexpr std::string_view note_empty = "o arquivo esta vazio";
inline constexpr std::string_view note_at_line = " na linha ";
inline constexpr std::string_view note_column = ", coluna ";
inline constexpr std::string_view note_at_byte = " no byte numero ";
inline constexpr std::string_view note_of_file = " do arquivo";
inline constexpr std::string_view note_char = "em '";
inline constexpr std::string_view note_byte_hex = "no byte 0x";
inline constexpr std::string_view note_read_as = ", e foi lido como ";
inline constexpr std::string_view note_infinity = "infinito";
inline constexpr std::string_view note_data_end = "os dados terminam";
inline constexpr std::string_view note_ctrl_z = "os dados terminam no byte 0x1A (Ctrl-Z)";
inline constexpr std::string_view note_of_line = " da linha ";
inline constexpr std::string_view note_the_byte = ", o byte numero ";
inline constexpr std::string_view note_read_failed = "a leitura do arquivo falhou apos ";
inline constexpr std::string_view note_after = " apos ";
inline constexpr std::string_view note_bytes = " bytes";
inline constexpr std::string_view note_stopped = "nenhum valor seguinte foi lido";
inline constexpr std::string_view note_went_on = "a leitura seguiu, e os valores seguintes podem estar fora do lugar";
inline constexpr std::string_view note_unread = " Os valores nao lidos valem 0.\n";
// The last words instead, where every value was read and numbers follow.
inline constexpr std::string_view note_unused = " Os numeros apos o ultimo ponto nao sao usados.\n";

// The hints, each for one common slip.
inline constexpr std::string_view hint_utf8_bom = " (marca de ordem de bytes UTF-8: grave o arquivo sem ela)";
inline constexpr std::string_view hint_utf16_bom = " (marca de ordem de bytes UTF-16: grave o arquivo em ASCII ou UTF-8)";
inline constexpr std::string_view hint_utf16 =
    " (UTF-16 sem marca de ordem de bytes: grave o arquivo em ASCII ou UTF-8)";
inline constexpr std::string_view hint_nbsp = " (espaco nao separavel: separe os valores com espacos comuns)";
inline constexpr std::string_view hint_minus = " (sinal de menos Unicode: use o hifen '-')";
inline constexpr std::string_view hint_dash = " (meia-risca ou travessao no lugar do sinal de menos: use o hifen '-')";
inline constexpr std::string_view hint_wide_digit = " (algarismos de largura total: use os algarismos 0 a 9)";
inline constexpr std::string_view hint_thousands = " (separador de milhares: escreva os numeros sem ele)";
inline constexpr std::string_view hint_comma = " (use ponto como separador decimal e espacos entre os valores)";
inline constexpr std::string_view hint_semicolon = " (separe os valores com espacos)";
inline constexpr std::string_view hint_quote = " (aspas nao fazem parte de um numero)";
inline constexpr std::string_view hint_comment = " (linhas de comentario com '#' nao sao aceitas)";
inline constexpr std::string_view hint_nan_inf = " (nan e inf nao sao numeros)";
inline constexpr std::string_view hint_names =
    " (nomes de colunas ou um titulo? o arquivo comeca pelos tres numeros do cabecalho)";
inline constexpr std::string_view hint_names_after = " (nomes de colunas? depois do cabecalho vem so os pontos, x e y)";
inline constexpr std::string_view hint_brackets =
    " (colchetes e parenteses nao fazem parte de um numero: escreva x e y separados por espacos)";
inline constexpr std::string_view hint_fortran = " (expoente com D, do Fortran: use E, como em 5.1E+01)";
// The hints of the file's layout, as its first lines show it.
inline constexpr std::string_view hint_no_header =
    " (falta a linha do cabecalho? a primeira linha deve ser o cabecalho: n, um inteiro e um real)";
inline constexpr std::string_view hint_header_three = " (o cabecalho tem tres valores: n, um inteiro e um real)";
inline constexpr std::string_view hint_xyz = " (linhas de tres valores, x y z? cada linha deve ter so x e y)";
inline constexpr std::string_view hint_index =
    " (a primeira coluna parece ser um indice: cada linha deve ter so x e y)";
inline constexpr std::string_view hint_count_small = " (n e menor que o numero de pontos?)";
inline constexpr std::string_view hint_header_ints = " (os dois primeiros valores do cabecalho sao inteiros)";
inline constexpr std::string_view hint_lone_sign = " (sinal ou ponto sem algarismos)";
inline constexpr std::string_view hint_exponent = " (um numero nao comeca pelo expoente)";
// A real cut at its longest; what became of the rest only where a read
// came after it and took its first value there.
inline constexpr std::string_view hint_long = " (numero com mais de 349 caracteres)";
inline constexpr std::string_view hint_long_rest = " (numero com mais de 349 caracteres: o resto foi lido como outro valor)";

// The notice of arguments on the command line, which the run does not use.
inline constexpr std::string_view note_arguments =
    "\nArgumentos da linha de comando nao sao usados: o programa le coord.txt e grava dmatrix.txt na pasta "
    "atual.\n";

// The warning of a dmatrix.txt that cannot fit, on standard error: the
// first words and the size the file will at least reach, then each bound
// the file passes (the free space, the largest file the file system
// takes, the file-size limit), in that order, then the last words.  It is
// no failure either: a file system that compresses may still hold the
// file.
inline constexpr std::string_view note_no_room = "\nArquivo de dados [dmatrix.txt] nao cabe: tera pelo menos ";
inline constexpr std::string_view note_disk_free = " livres no disco";
// Followed by the file system's name where it is known (" FAT32"), then
// note_fs_takes and the size.
inline constexpr std::string_view note_fs_largest = "o maior arquivo que o sistema de arquivos";
inline constexpr std::string_view note_fs_takes = " aceita e ";
inline constexpr std::string_view note_file_limit = "o limite de tamanho de arquivo e ";
inline constexpr std::string_view note_goes_on = ". A gravacao continua.\n";

// Prints `text` on standard error; the run goes on, whether the text
// could be written or not.
void warn(std::string_view text);

// Prints `text` on standard output, on a line of its own, and ends the
// process (status 1) through the standard exit path, which flushes every
// open stream.  When standard output does not take all of it (a full
// disk, a pipe whose reader has gone, a descriptor closed or not open for
// writing), it is printed on standard error too, whatever file that is: a
// caller that finds standard output empty would take the run for a
// success.
[[noreturn]] void fail(std::string_view text);

// Has /dev/null hold each of the descriptors 0, 1 and 2 that the caller
// left closed (POSIX): the next file opened would take one, dmatrix.txt
// among them, and a message or notice meant for the console would then be
// written into it.  What is said there then goes nowhere; a failure
// message meant for a closed standard output goes to standard error too.
void hold_standard_descriptors();

}  // namespace dmatrix
