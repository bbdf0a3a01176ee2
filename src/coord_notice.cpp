#include "coord_notice.hpp"

#include "fail.hpp"

namespace dmatrix {

namespace {

// The byte itself when it is printable, its value otherwise: a control
// byte would do things to the user's terminal.
std::string byte_text(int c) {
  if (c >= 0x21 && c <= 0x7E) return std::string("em '") + static_cast<char>(c) + "'";
  static const char hex[] = "0123456789ABCDEF";
  return std::string("no byte 0x") + hex[c >> 4] + hex[c & 15];
}

bool next_is(const odd_place& odd, int a, int b) {
  return odd.next_count >= 1 && odd.next[0] == a && (b < 0 || (odd.next_count >= 2 && odd.next[1] == b));
}

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// What the byte most likely is, for the slips that are common in files
// exported from other programs.
std::string hint(const odd_place& odd, bool header) {
  const int c = odd.byte;
  if (odd.offset == 0 && c == 0xEF && next_is(odd, 0xBB, 0xBF))
    return " (marca de ordem de bytes UTF-8: grave o arquivo sem ela)";
  if (odd.offset == 0 && ((c == 0xFF && next_is(odd, 0xFE, -1)) || (c == 0xFE && next_is(odd, 0xFF, -1))))
    return " (marca de ordem de bytes UTF-16: grave o arquivo em ASCII ou UTF-8)";
  if (c == 0xC2 && next_is(odd, 0xA0, -1)) return " (espaco nao separavel: separe os valores com espacos comuns)";
  if (c == ',') return " (use ponto como separador decimal e espacos entre os valores)";
  if (c == ';') return " (separe os valores com espacos)";
  if (c == '"' || c == '\'') return " (aspas nao fazem parte de um numero)";
  if (odd.next_count == 2 &&
      ((lower(c) == 'n' && lower(odd.next[0]) == 'a' && lower(odd.next[1]) == 'n') ||
       (lower(c) == 'i' && lower(odd.next[0]) == 'n' && lower(odd.next[1]) == 'f')))
    return " (nan e inf nao sao numeros)";
  if (header && (c == '.' || c == 'e' || c == 'E')) return " (os dois primeiros valores do cabecalho sao inteiros)";
  return "";
}

// Where reading stopped, in the words of the notice.
std::string where(coord_file& f, const odd_place& odd, bool header) {
  text_place at;
  if (odd.byte >= 0) {
    if (!locate(f, odd.offset, at))
      return "a leitura parou no byte numero " + std::to_string(odd.offset + 1) + " do arquivo, " +
             byte_text(odd.byte) + hint(odd, header);
    return "a leitura parou na linha " + std::to_string(at.line) + ", coluna " + std::to_string(at.column) +
           ", " + byte_text(odd.byte) + hint(odd, header);
  }
  if (f.ctrl_z) {
    if (!locate(f, odd.offset, at))
      return "os dados terminam no byte 0x1A (Ctrl-Z), o byte numero " + std::to_string(odd.offset + 1) +
             " do arquivo";
    return "os dados terminam no byte 0x1A (Ctrl-Z) da linha " + std::to_string(at.line) + ", coluna " +
           std::to_string(at.column);
  }
  if (f.read_failed) return "a leitura do arquivo falhou apos " + std::to_string(odd.offset) + " bytes";
  if (odd.offset == 0) return "o arquivo esta vazio";
  // The line of the last byte: a file whose last line has its line feed
  // ends on that line, not on an empty one after it.
  if (!locate(f, odd.offset - 1, at)) return "os dados terminam apos " + std::to_string(odd.offset) + " bytes";
  return "os dados terminam na linha " + std::to_string(at.line);
}

}  // namespace

std::string odd_notice(coord_file& f, const odd_place& odd, const reading_state& read) {
  std::string text(odd.byte >= 0 ? note_malformed : note_short);
  if (read.values == 0) {
    text += "nenhum valor do cabecalho lido";
  } else {
    text += "n = " + std::to_string(read.n);
    if (read.values < 3) {
      text += ", cabecalho incompleto";
    } else if (!read.header_whole) {
      text += ", cabecalho fora do formato";
    } else if (read.n == 0) {
      text += ", mas ha dados apos o cabecalho (falta a linha do cabecalho?)";
    } else {
      text += ", " + std::to_string(read.points) + " de " + std::to_string(read.n) + " pontos lidos";
    }
  }
  text += "; " + where(f, odd, !read.header_whole) + ".";
  text += note_unread;
  return text;
}

void tell_odd(coord_file& f, const odd_place& odd, const reading_state& read) { warn(odd_notice(f, odd, read)); }

}  // namespace dmatrix
