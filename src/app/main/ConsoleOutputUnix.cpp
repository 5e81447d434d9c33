#include "app/main/ConsoleOutput.h"

#include <cstdio>

namespace startup {

namespace {

void writeTo(std::FILE *stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

} // namespace

void useStartingConsole() {}

void writeStandardOutput(std::string_view utf8) { writeTo(stdout, utf8); }

void writeStandardError(std::string_view utf8) { writeTo(stderr, utf8); }

} // namespace startup
