#include "commands/text_buffer.h"
