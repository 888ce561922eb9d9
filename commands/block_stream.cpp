#include "commands/block_stream.h"
