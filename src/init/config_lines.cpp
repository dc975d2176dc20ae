/*
 * Consumes a line up to its newline however long, so the next call starts on a fresh line.
 */
#include "init/config_lines.h"

bool read_config_line(std::FILE *file, char *buf, std::size_t size)
{
    std::size_t n = 0;
    int c;
    while ((c = std::getc(file)) != EOF) {
        if (n + 1 < size)
            buf[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buf[n] = '\0';
    return c != EOF || n > 0;
}
