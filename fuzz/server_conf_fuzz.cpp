// Any server.conf through its reader: the input is the file, read from a private directory.
#include <cmath>
#include <cstdio>

#include "fuzz_support.h"
#include "init/server_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enter_private_dir();
    bool written = write_file("server.conf", data, size);
    int result = written ? load_server_params() : 0;
    leave_private_dir();
    if (!written)
        return 0;
    FUZZ_CHECK(result == 0);
    // Step times are whole microseconds that the cycle timer can arm three times over.
    const ServerParams &s = server_params;
    for (int step : {s.simulator_step, s.send_step, s.recv_step})
        FUZZ_CHECK(step % 1000 == 0 && step <= INT32_MAX / 3 && step >= -(INT32_MAX / 3));
    FUZZ_CHECK(s.use_offside == 0 || s.use_offside == 1);
    return 0;
}
