#include "init/server_params.h"

ServerParams server_params;
