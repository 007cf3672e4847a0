// Writes the YUV to RGB tables, as this build computes them, to the file
// named by its one argument: the raw bytes of frames::TYuvTables. Exit code
// 0 when written, 1 otherwise.

#include <cstdio>

#include "camera/Conversiones.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: yuv_tables_dump FILE\n");
    return 1;
  }
  frames::TYuvTables tables;
  frames::PrepareYuvTables(tables);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) return 1;
  const bool written = std::fwrite(&tables, sizeof tables, 1, file) == 1;
  return std::fclose(file) == 0 && written ? 0 : 1;
}
