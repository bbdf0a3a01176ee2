#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fail.hpp"
#include "run.hpp"
#include "signals.hpp"

namespace {

constexpr const char usage[] =
    "Usage: dmatrix [--help | --version]\n"
    "\n"
    "Reads coord.txt in the current folder (a point count, an integer and a\n"
    "real copied to the output header, then the x and y of each point) and\n"
    "writes dmatrix.txt beside it: that header, then the distance of every\n"
    "pair of points, one line each, in the order (0,1), (0,2), ..., (1,2), ...\n"
    "An existing dmatrix.txt is replaced.\n"
    "\n"
    "A run prints nothing when it succeeds and one message on standard output\n"
    "when it fails (on standard error too when standard output cannot take\n"
    "it).  A coord.txt that is short or malformed, holds a value out of range\n"
    "or more numbers than its points take, lays its lines out otherwise than\n"
    "a point a line, or holds points far from the origin, is told on standard\n"
    "error, and the run goes on with the values not read as 0.\n"
    "On standard error too: a warning when dmatrix.txt cannot fit the free\n"
    "space, the largest file of its file system (4 GiB less a byte on FAT32)\n"
    "or the file-size limit, and, on a terminal, the progress of a long run\n"
    "in the foreground, erased when it ends.\n"
    "The exit status of a run is 1, whether it succeeds or not.\n"
    "\n"
    "  -h, --help, /?   show this help and exit\n"
    "      --version    show the version and exit\n"
    "\n"
    "Any other argument is ignored, and said to be on standard error.\n"
    "\n"
    "Most messages are in Portuguese, written without accents.  In English:\n"
    "  Arquivo de dados                    data file\n"
    "  nao pode ser lido/aberto            cannot be read/opened\n"
    "  nao pode ser criado/gravado         cannot be created/written\n"
    "  Memoria insuficiente para           not enough memory for\n"
    "  mal formado / incompleto            malformed / incomplete\n"
    "  com valor fora do alcance           with a value out of range\n"
    "  com linhas fora do padrao           with lines out of the usual layout\n"
    "  com pontos longe da origem          with points far from the origin\n"
    "  com n alem dos dados                with n beyond the data\n"
    "  1 de 2 pontos lidos                 1 of 2 points read\n"
    "  na linha 3, coluna 2                at line 3, column 2\n"
    "  termina sem espaco                  runs on, no blank after it\n"
    "  foi cortado                         was cut\n"
    "  grande demais / e negativo          too large / is negative\n"
    "  nao cabe em 32 bits                 does not fit in 32 bits\n"
    "  foi lido como +infinito             was read as +infinity\n"
    "  mais numeros que ... pontos pedem   more numbers than ... points take\n"
    "  Nenhum valor seguinte foi lido      no later value was read\n"
    "  Os valores nao lidos valem 0        the values not read are 0\n"
    "  nao cabe: tera pelo menos           does not fit: will be at least\n"
    "  livres no disco                     free on the disk\n"
    "  o maior arquivo que ... aceita      the largest file ... takes\n"
    "  limite de tamanho de arquivo        file-size limit\n"
    "  A gravacao continua                 the writing goes on\n"
    "  de pelo menos / faltam              of at least / (time) left\n"
    "\n"
#ifdef _WIN32
    "Every message, notice and hint, with its English: README.txt beside the\n"
    "program.\n";
#else
    "Every message, notice and hint, with its English: the manual page\n"
    "dmatrix(1), MESSAGES IN ENGLISH.\n";
#endif

// Answers the one argument when it asks for help or the version, and
// ends the process: with status 0 when every write of the answer went
// through, 1 when one failed (a full device, a reader gone), so that a
// caller that keeps the text knows it has not got it.  A write can fail
// inside fputs while fputs reports success (the Windows runtime writes to
// a device at once, through a buffer of the call's own), and fflush then
// has nothing left to fail on: the stream's error flag keeps every
// failure.  Returns, having printed nothing, for any other argument.
void answer(const char* arg) {
  const char* text = nullptr;
  if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "/?") == 0) {
    text = usage;
  } else if (std::strcmp(arg, "--version") == 0) {
    text = "dmatrix " DMATRIX_VERSION "\n";
  } else {
    return;
  }
  const bool put =
      std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  std::exit(put ? 0 : 1);
}

}  // namespace

// Any argument but a lone request for help or the version is ignored (a
// file dropped on the program still gets a run), and said to be; the
// status is 1 after every run, a successful one included: callers rely on
// it.
int main(int argc, char** argv) {
  // The answer opens no file, and a standard output that the caller
  // closed then fails its write, as it must, instead of taking /dev/null.
  if (argc == 2) answer(argv[1]);
  dmatrix::hold_standard_descriptors();
#ifdef SIGXFSZ
  // Past a file-size limit a write then fails, and is reported as a full
  // disk is, instead of the signal ending the run without a word.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
  // A notice on standard error whose reader has gone (a log collector
  // that died) then fails to be written, and the run goes on; a
  // dmatrix.txt that is a pipe whose reader has gone fails its write.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  dmatrix::end_cleanly_on_signals();
  if (argc > 1) dmatrix::warn(dmatrix::note_arguments);
  dmatrix::build_distance_matrix();
  return 1;
}
