/*
 * Collects trace output in a growing memory buffer; the stream is closed before the copy because
 * closing flushes it and settles buffer and size.
 */
#include "support/trace_capture.h"

#include <cstdio>
#include <cstdlib>

#include "log/log_stream.h"

std::string capture_trace(void (*fn)())
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&buffer, &size);
    if (!stream)
        return "<no memory stream>";
    log_use_stream(stream);
    fn();
    log_use_stream(nullptr);
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}
